#include "widgets/LumentropeAudioProcessorEditor.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/constants/Palette.h"

LumentropeAudioProcessorEditor::LumentropeAudioProcessorEditor (LumentropePluginInstance& i, KvParamsManager& p)
    : juce::AudioProcessorEditor (i),
      instance (i),
      params (&p),
      mainMenu (p, i),
      view (i, p),
      hintBar (&p),
      corner (*this, p),
      analyserSettings (p, *this)
{
    auto& strip = snapshotsHolder.strip;
    strip.setHint (params, AUTOMATABLE_PARAM_ID, SNAPSHOT);
    strip.addMouseListener (&strip, true);   // hovering its buttons is hovering the strip

    mainMenu.setBounds (0, 0, designWidth, KvMainMenu::barHeight);
    view.setBounds (0, KvMainMenu::barHeight, designWidth, LumentropeView::designHeight);
    snapshotsHolder.setBounds (0, KvMainMenu::barHeight, designWidth, 112);

    snapshotsHolder.onLayoutChanged = [this] { layoutChanged(); };
    strip.onSnapshotClicked = [this] (int n) { params->setAutomatableParam (nullptr, SNAPSHOT, (float) n); };
    mainMenu.onSnapshotsButtonClicked = [this]
    {
        const bool show = ! flag (SNAPSHOT_VISIBLE);
        params->setNonAutomatableParam (this, SNAPSHOT_VISIBLE, show);
        snapshotsHolder.setShown (show, true);
    };

    // The framework's own queries about windows meet windows the host destroyed or hid
    // meanwhile; the host must not hear of that.
    NativeWindowState::keepErrorsFromHost();

    addAndMakeVisible (mainMenu);
    addAndMakeVisible (view);
    addChildComponent (snapshotsHolder);
    addChildComponent (hintBar);
    hintBar.setAlwaysOnTop (true);
    addAndMakeVisible (corner);
    corner.setAlwaysOnTop (true);

    for (juce::Component* c : { (juce::Component*) &mainMenu, (juce::Component*) &snapshotsHolder,
                                (juce::Component*) &view, (juce::Component*) &corner })
        c->addMouseListener (this, true);

    // The first calls select the snapshot button, size the window, set the transforms,
    // place strip and view and show or hide the hint bar.
    params->addAutomatableListener (this, SNAPSHOT);
    params->addNonAutomatableListener (this, SCALE_FACTOR);
    params->addNonAutomatableListener (this, SNAPSHOT_VISIBLE);
    params->addNonAutomatableListener (this, HINTS_VISIBLE);

    setResizable (true, false);
}

LumentropeAudioProcessorEditor::~LumentropeAudioProcessorEditor()
{
    // This editor's popups only: another instance's editor keeps its own open.
    mainMenu.closePopups();
    instance.closePresetDialogs (*this);
    params->setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, false);

    params->removeAutomatableListener (this, SNAPSHOT);
    params->removeNonAutomatableListener (this, SCALE_FACTOR);
    params->removeNonAutomatableListener (this, SNAPSHOT_VISIBLE);
    params->removeNonAutomatableListener (this, HINTS_VISIBLE);

    for (int i = instance.editors.size(); --i >= 0;)
        if (instance.editors.getUnchecked (i) == this)
            instance.editors.remove (i);

    // The host has shown an editor now: it may offer its run loop from here on.
    instance.lookForHostRunLoop();
}

int LumentropeAudioProcessorEditor::baseHeightFor (bool snapshotsShown, bool hintsShown) noexcept
{
    // Menu bar and root view 590; the strip adds 90 and the hint bar 40.
    return 590 + (snapshotsShown ? 90 : 0) + (hintsShown ? 40 : 0);
}

float LumentropeAudioProcessorEditor::scaleFactor() const
{
    return (float) (double) params->getNonAutomatableParam (SCALE_FACTOR);
}

bool LumentropeAudioProcessorEditor::flag (int index) const
{
    return (bool) params->getNonAutomatableParam (index);
}

void LumentropeAudioProcessorEditor::updateEditorSize (bool snapshotsShown, bool hintsShown, float scale)
{
    const int base = baseHeightFor (snapshotsShown, hintsShown);

    if (base != currentBaseHeight)
    {
        currentBaseHeight = base;
        corner.setFixedAspectRatio (1000.0 / base);
        corner.setSizeLimits (1000, base, 500, juce::roundToInt ((float) base * 0.5f), 2000, juce::roundToInt ((float) base * 2.0f));
    }

    if (scale < 0.5f || scale > 2.0f)
        return;

    const int w = juce::roundToInt (1000.0f * scale);
    const int h = juce::roundToInt ((float) base * scale);

    if (h != getHeight())
        setSize (w, h);
}

void LumentropeAudioProcessorEditor::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == SCALE_FACTOR)
    {
        const auto s = (float) (double) value;
        updateEditorSize (flag (SNAPSHOT_VISIBLE), flag (HINTS_VISIBLE), s);

        const auto transform = juce::AffineTransform::scale (s / designScale);
        mainMenu.setTransform (transform);
        snapshotsHolder.setTransform (transform);
        view.setTransform (transform);
    }
    else if (index == SNAPSHOT_VISIBLE)
    {
        snapshotsHolder.setShown ((bool) value, false);
    }
    else if (index == HINTS_VISIBLE)
    {
        updateEditorSize (flag (SNAPSHOT_VISIBLE), (bool) value, scaleFactor());
        hintBar.setVisible ((bool) value);
    }
}

void LumentropeAudioProcessorEditor::automatableParamChanged (int index, float value)
{
    if (index == SNAPSHOT)
        snapshotsHolder.strip.selectSnapshotButton (juce::jlimit (0, 31, (int) value));
}

void LumentropeAudioProcessorEditor::layoutChanged()
{
    const bool shown = snapshotsHolder.isShown();
    snapshotsHolder.setVisible (shown);
    updateEditorSize (shown, flag (HINTS_VISIBLE), scaleFactor());
    view.setTopLeftPosition (0, mainMenu.getBottom() + (shown ? snapshotsHolder.getHeight() : 0));
}

void LumentropeAudioProcessorEditor::resized()
{
    const float s = scaleFactor();
    const int w = getWidth(), h = getHeight();

    const int bar = juce::roundToInt (40.0f * s);
    hintBar.setBounds (0, h - bar, w, bar);

    const int c = juce::roundToInt (14.0f * s);
    corner.setBounds (w - c, h - c, c, c);
}

void LumentropeAudioProcessorEditor::paint (juce::Graphics& g)
{
    // JUCE leaves out only the opaque children that have no transform; the scaled ones paint
    // every whole pixel they cover too, so only what lies around them is filled here.
    for (auto* child : { (juce::Component*) &mainMenu, (juce::Component*) &view })
    {
        if (! child->isVisible() || ! child->isOpaque())
            continue;

        const auto area = child->getBounds().toFloat().transformedBy (child->getTransform());
        const auto inside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                                      (int) std::floor (area.getRight()), (int) std::floor (area.getBottom()));
        if (! inside.isEmpty())
            g.excludeClipRegion (inside);
    }

    g.fillAll (Palette::background);
}

void LumentropeAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()) && ! flag (MOUSE_OVER_EDITOR))
        params->setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
}

void LumentropeAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    // A popup menu takes the pointer out of the window while it is still in use; a move
    // between children is no exit.
    if (flag (POPUPMENUOPENED) || getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;

    if (flag (MOUSE_OVER_EDITOR))
        params->setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, false);
}

int LumentropeAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c == &snapshotsHolder)
            return SNAPSHOT;

    return -1;
}
