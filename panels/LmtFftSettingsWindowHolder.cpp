/*
 * Turns writes of one stored flag into the making and deleting of a window. A write arrives in
 * nonAutomatableParamChanged and goes on to show, while onClose, the destructor and the async
 * update write the flag back. The shared SafePointer turns null by itself when the window deletes
 * itself, so neither side is left with a stale pointer.
 */
#include "panels/LmtFftSettingsWindowHolder.h"
#include "core/ParameterTables.h"
#include "widgets/KvSlider.h"

LmtFftSettingsWindowHolder::LmtFftSettingsWindowHolder (KvParamsManager& p, juce::Component& e)
    : params (p), editor (e)
{
    params.addNonAutomatableListener (this, ANALYSER_SETTINGS_WINDOW_OPEN, false);
}

LmtFftSettingsWindowHolder::~LmtFftSettingsWindowHolder()
{
    cancelPendingUpdate();
    // Deleting the window from here does not run its onClose, so the flag has to be written
    // separately.
    params.setNonAutomatableParam (this, ANALYSER_SETTINGS_WINDOW_OPEN, false);
    params.removeNonAutomatableListener (this, ANALYSER_SETTINGS_WINDOW_OPEN);
    closeWindow();
}

void LmtFftSettingsWindowHolder::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == ANALYSER_SETTINGS_WINDOW_OPEN)
        show ((bool) value);
}

void LmtFftSettingsWindowHolder::closeWindow()
{
    if (auto* w = window.getComponent())
    {
        w->onClose = nullptr;   // closed from here: the value is already what it should be
        delete w;
    }
}

void LmtFftSettingsWindowHolder::show (bool shouldShow)
{
    closeWindow();

    if (! shouldShow)
        return;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        // Set back once every listener has heard the true value.
        triggerAsyncUpdate();
        return;
    }

    // The size follows the editor's scale: at 1.5 the window is 1080 x 300 pixels.
    const auto s = (float) (double) params.getNonAutomatableParam (SCALE_FACTOR);
    const int width = juce::roundToInt (720.0f * s), height = juce::roundToInt (200.0f * s);

    auto* w = new LmtFftSettingsWindow (&params);
    w->onClose = [this] { params.setNonAutomatableParam (this, ANALYSER_SETTINGS_WINDOW_OPEN, false); };

    setHostModifiers (w->getContent());
    window = w;
    w->centreAroundComponent (&editor, width, height);
    w->setVisible (true);
    w->setAlwaysOnTop (true);
}

void LmtFftSettingsWindowHolder::setHostModifiers (LmtFftSettingsComponent& content)
{
    // RESOLUTION keeps Shift for fine steps under every host.
    const auto knobs = content.getKnobs();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i]->resetModifier = KvSlider::resetModifierForWrapper();
        // Index 0 is the RESOLUTION knob, so the order of getKnobs matters here.
        knobs[i]->fineModifier = i == 0 ? (int) juce::ModifierKeys::shiftModifier : KvSlider::fineModifierForWrapper();
    }
}

void LmtFftSettingsWindowHolder::handleAsyncUpdate()
{
    // Both are tested again because a later write may have opened a window or cleared the flag
    // since the update was queued.
    if (window == nullptr && (bool) params.getNonAutomatableParam (ANALYSER_SETTINGS_WINDOW_OPEN))
        params.setNonAutomatableParam (nullptr, ANALYSER_SETTINGS_WINDOW_OPEN, false);
}
