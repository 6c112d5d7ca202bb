#include "widgets/KorvalinderLookAndFeel.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"

KorvalinderLookAndFeel::KorvalinderLookAndFeel()
    : bold (juce::Typeface::createSystemTypefaceFor (Fonts::latoBoldData().data, Fonts::latoBoldData().size))
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404040));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff404040));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa0a0a0));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffa0a0a0));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff404040));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff000000));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffa0a0a0));
}

KorvalinderLookAndFeel::~KorvalinderLookAndFeel() = default;

juce::Typeface::Ptr KorvalinderLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return bold;
}

void KorvalinderLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool highlighted, bool down)
{
    // Hover wins over the toggle state.
    if (highlighted)
        g.fillAll (Palette::highlightFaint);
    else if (button.getToggleState() || down)
        g.fillAll (Palette::shadeDarker);
    else
        g.fillAll (Palette::shadeDark);
}

void KorvalinderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (juce::Font (bold).withHeight (0.7f * (float) button.getHeight()));
    g.setColour (Palette::foreground);
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1, 0.0f);
}

int KorvalinderLookAndFeel::getAlertWindowButtonHeight()
{
    return 22;
}

//==============================================================================
namespace
{
    struct SharedLookState
    {
        std::unique_ptr<KorvalinderLookAndFeel> look;
        int uses = 0;
    };

    SharedLookState& sharedLook()
    {
        static SharedLookState state;
        return state;
    }
}

SharedKorvalinderLook::SharedKorvalinderLook()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = sharedLook();

    if (state.uses++ == 0)
    {
        state.look = std::make_unique<KorvalinderLookAndFeel>();
        // Fonts resolved through the previous default look are cached by name and style.
        juce::Typeface::clearTypefaceCache();
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (state.look.get());
}

SharedKorvalinderLook::~SharedKorvalinderLook()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = sharedLook();

    if (--state.uses > 0)
        return;

    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == state.look.get())
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
    state.look.reset();
}

KorvalinderLookAndFeel& SharedKorvalinderLook::get() const noexcept
{
    return *sharedLook().look;
}

int SharedKorvalinderLook::getUseCount() noexcept
{
    return sharedLook().uses;
}
