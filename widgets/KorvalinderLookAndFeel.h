#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/**
    The product's look: Lato Bold for every default font, flat text buttons, dark alert
    windows. It is the Desktop's default look while any editor exists (see
    SharedKorvalinderLook).

    Threads: message thread.
*/
class KorvalinderLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    KorvalinderLookAndFeel();
    ~KorvalinderLookAndFeel() override;

    /** Lato Bold, whatever the font's style. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    int getAlertWindowButtonHeight() override;

    /** The framework's message box, modal to the editor it is shown over only: the pointer and
        keys still reach the editors of other plug-in instances in the process. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

private:
    juce::Typeface::Ptr bold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvalinderLookAndFeel)
};

/**
    One use of the product's look. The first use makes the look and installs it as the
    Desktop's default; every use installs it again (which re-sends a look change to the
    desktop's components); the last use to go puts the framework's look back and deletes
    ours. The Desktop holds its default only by weak reference, so with two editors open
    a look owned by one of them would leave the other drawn with the framework's look
    once it closed: all editors share one look instead.

    Threads: message thread.
*/
class SharedKorvalinderLook
{
public:
    SharedKorvalinderLook();
    ~SharedKorvalinderLook();

    KorvalinderLookAndFeel& get() const noexcept;

    /** Number of uses alive now (0 when no editor exists). */
    static int getUseCount() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (SharedKorvalinderLook)
};
