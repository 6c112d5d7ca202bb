#pragma once

#include "core/KvParamsManager.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/KvVBlankComponentAnimator.h"
#include "widgets/Kv_ComponentWithHint.h"
#include <functional>

/**
    A band's small filter-type popup: the HPF's slope (12 or 24 dB/oct) and flat or
    resonant shape, or the bell or shelf shape of EQ1 and EQ4. Each choice is one change
    gesture with the panel as the source; choosing fades the panel out, and so does the
    pointer leaving it. It starts hidden at alpha 0; its button fades it in.

    Threads: message thread.
*/
class FilterSettingsPanel  : public juce::Component,
                             public KvParamsManager::AutomatableParamListener
{
public:
    class ItemButton  : public Kv_ComponentWithHint<juce::ToggleButton>
    {
    public:
        ItemButton (const juce::String& text, int itemId, juce::Colour bandColour);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void resized() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        int getItemId() const noexcept  { return itemId; }

        std::function<void()> onPress = [] {};
        std::function<void()> onRelease = [] {};

    private:
        const int itemId;
        const juce::Colour bandColour;
        juce::Path textPath, iconPath;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemButton)
    };

    FilterSettingsPanel (KvParamsManager& params, int sectionMask, juce::Colour bandColour);
    ~FilterSettingsPanel() override;

    void automatableParamChanged (int index, float value) override;

    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    int getNumItems() const noexcept                    { return items.size(); }
    ItemButton* getItem (int i) const noexcept          { return items[i]; }
    int getParameterOfItem (int i) const noexcept;
    int getSectionMask() const noexcept                 { return sectionMask; }
    KvParamsManager& getParams() const noexcept         { return params; }
    KvVBlankComponentAnimator& getAnimator() noexcept   { return animator; }
    bool hasDivider() const noexcept                    { return divider; }

private:
    struct Item
    {
        int parameter;
        float value;
    };

    void addItem (const juce::String& text, int itemId, int radioGroup, int parameter, float value);

    KvParamsManager& params;
    const int sectionMask;
    const juce::Colour bandColour;
    juce::ColourGradient background;
    juce::Path dividerPath;
    bool divider = false;
    KvVBlankComponentAnimator animator;
    juce::OwnedArray<ItemButton> items;
    juce::Array<Item> itemParameters;
    juce::OwnedArray<KvAutomatableGesture> gestures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSettingsPanel)
};
