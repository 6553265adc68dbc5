#pragma once
// Copying, adding and converting channel sets: arrays of per-channel pointers
// to contiguous samples. Each helper takes (destination set, source set,
// channel count, sample count) and does nothing for a channel count below 1.
// Single passes over contiguous samples that the compiler vectorises; no
// allocation, locking or logging.

#include <cstdint>

/** Copies n floats per channel. A destination equal to its source is left
    alone; overlapping buffers are copied as if through a temporary buffer. */
void CopyChannelsF(float* const* dst, const float* const* src, int32_t channels, uint64_t n);

/** dst[c][i] += src[c][i]. A channel's destination and source are either the
    same buffer or do not overlap. */
void AddChannelsF(float* const* dst, const float* const* src, int32_t channels, uint64_t n);

/** dst[c][i] += src[c][i] on 64-bit floats; the same buffer rule. */
void AddChannelsD(double* const* dst, const double* const* src, int32_t channels, uint64_t n);

/** Widens every sample to 64 bits. */
void FloatToDouble(double* const* dst, const float* const* src, int32_t channels, uint64_t n);

/** Narrows every sample to 32 bits with the standard rounding conversion. */
void DoubleToFloat(float* const* dst, const double* const* src, int32_t channels, uint64_t n);
