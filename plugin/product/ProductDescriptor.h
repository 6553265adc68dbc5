#pragma once
// The product's static data: its name, version, parameter count, which
// parameter the host's bypass inverts, and the factory preset table.

#include <cstdint>

struct FactoryPreset
{
    char name[80];        // at most 79 characters
    const float* values;  // numParams plain values in parameter order
};

struct ProductDescriptor
{
    const char* name;                    // product name, also used for its folders and files
    const FactoryPreset* factoryPresets; // the factory preset table
    int32_t numFactoryPresets;           // entries in factoryPresets
    int32_t numParams;                   // values in each factory preset
    int32_t bypassParamIndex;            // parameter whose inverse is the host's bypass; negative: none
    int32_t version;                     // product version in hundredths (106 = 1.06)
};

/** The product's descriptor. */
extern const ProductDescriptor productDescriptor;
