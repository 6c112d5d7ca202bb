#pragma once

#include "panels/KvLogoComponent.h"
#include "panels/PluginName.h"
#include <memory>

/**
    The middle of the header: the maker's logo, the hardware product's name and, for the
    units of one serial range, the edition line.

    Threads: message thread.
*/
class PluginSignature  : public juce::Component
{
public:
    PluginSignature();
    ~PluginSignature() override;

    void resized() override;
    void setEditionVisible (bool show);

    KvLogoComponent& getLogo() noexcept         { return logo; }
    PluginName& getName() noexcept              { return name; }
    PluginName* getEdition() const noexcept     { return edition.get(); }

    static const char* const productName;
    static const char* const editionName;

private:
    KvLogoComponent logo;
    PluginName name { productName };
    std::unique_ptr<PluginName> edition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSignature)
};
