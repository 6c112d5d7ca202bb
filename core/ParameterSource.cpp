#include "core/ParameterSource.h"
#include "core/AutoQSetter.h"
#include "core/HwParameter.h"
#include "core/KvDawParameter.h"

namespace
{
    template <typename Type>
    bool isSourceOfType (void* source)
    {
        if (source == nullptr)
            return false;

        return dynamic_cast<Type*> (static_cast<KvParamsManager::AutomatableParamListener*> (source)) != nullptr;
    }
}

bool ParameterSource::isHost (void* source)     { return isSourceOfType<KvDawParameter> (source); }
bool ParameterSource::isUnit (void* source)     { return isSourceOfType<HwParameter> (source); }
bool ParameterSource::isAutoQ (void* source)    { return isSourceOfType<AutoQSetter> (source); }
