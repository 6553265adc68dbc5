/*
 * Supplies the image meter with levels by asking the effect directly, and leaves the reading
 * untouched while no effect exists.
 */
#include "editor/product/OrvImageMeter.h"

#include "plugin/framework/KaProcessor.h"

OrvImageMeter::OrvImageMeter(KaProcessor& p) : KaImageMeter(p, -30.0f, 3.0f, 0.5f) {}

OrvImageMeter::~OrvImageMeter() = default;

void OrvImageMeter::getMeterReading(MeterReading& reading)
{
    KaScopedLock lock(processor->effectLock);
    if (processor->kafx != nullptr)
        processor->kafx->Command(KafxCmdReadMeter, 0, 0, &reading, 0, 0.0f);
}
