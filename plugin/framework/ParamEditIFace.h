#pragma once
// The interface through which the processor reports parameter values to the
// preset machinery of an open editor (the plug-in preset manager implements
// it). An edit is framed by beginEdit and endEdit.

#include <cstdint>

class ParamEditIFace
{
public:
    virtual ~ParamEditIFace() = default;

    /** An edit starts. */
    virtual void beginEdit() = 0;
    /** Parameter index has this plain value. fromPlugin is true when the value
        comes from the plug-in (only recorded), false when it is to be applied
        to the plug-in too. */
    virtual void paramChanged(int32_t index, float plainValue, bool fromPlugin) = 0;
    /** The edit ends. */
    virtual void endEdit() = 0;
    /** Whether an edit is open. */
    virtual bool isEditing() = 0;
};
