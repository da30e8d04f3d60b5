#include "setupservices.h"

#include "deviceseams.h"
#include "setuphelpers.h"

namespace {
class TSetupDescriber : public TMeasurementDescriber
{
public:
    QString MeasurementShortDescription(
        const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase) const override
    {
        return ::MeasurementShortDescription(settings, object, phase);
    }
};
} // namespace

void InstallSetupServices()
{
    static TSetupDescriber describer;
    TDeviceSeams::Descriptions.Fill(&describer);
}
