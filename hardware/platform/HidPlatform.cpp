/*
 * Chooses the HID backend for its callers: an override if one was set, otherwise one hidapi
 * backend shared by its current holders. Both functions take the same lock, so a lookup cannot
 * overlap a change of the override.
 */
#include "hardware/platform/HidPlatform.h"
#include "hardware/platform/HidapiPlatform.h"

#include <mutex>

namespace
{
    std::mutex& defaultLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::shared_ptr<HidPlatform>& chosenPlatform()
    {
        static std::shared_ptr<HidPlatform> platform;
        return platform;
    }

    // Shared while any manager uses it, so the library is set up once and let go afterwards.
    std::weak_ptr<HidPlatform>& systemPlatform()
    {
        static std::weak_ptr<HidPlatform> platform;
        return platform;
    }
}

std::shared_ptr<HidPlatform> HidPlatform::getDefault()
{
    const std::lock_guard<std::mutex> sl (defaultLock());

    if (auto chosen = chosenPlatform())
        return chosen;

    if (auto existing = systemPlatform().lock())
        return existing;

    auto created = std::make_shared<HidapiPlatform>();
    // Only a weak reference stays here, so the backend goes with its last holder and the next call
    // builds another.
    systemPlatform() = created;
    return created;
}

void HidPlatform::setDefault (std::shared_ptr<HidPlatform> platform)
{
    const std::lock_guard<std::mutex> sl (defaultLock());
    chosenPlatform() = std::move (platform);
}
