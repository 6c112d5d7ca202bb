#include "widgets/KvMainMenu.h"
#include "widgets/KvPixelAlignedCache.h"

KvMainMenu::KvMainMenu()
{
    setOpaque (true);
    KvPixelAlignedCache::attachTo (*this);
    snapshotsButton.onClick = [this]
    {
        if (onSnapshotsButtonClicked)
            onSnapshotsButtonClicked();
    };
    addAndMakeVisible (snapshotsButton);
}

KvMainMenu::~KvMainMenu() = default;

void KvMainMenu::setSnapshotIndex (int index)
{
    snapshotIndex = juce::jlimit (0, 31, index);
}

void KvMainMenu::lookAndFeelChanged()
{
    colourScheme = KvColourScheme::of (*this);
    repaint();
}

void KvMainMenu::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (colourScheme.barTop, 0.0f, 0.0f,
                                             colourScheme.barBottom, 0.0f, (float) getHeight(), false));
    g.fillAll();
}

void KvMainMenu::resized()
{
    snapshotsButton.setBounds (560, 4, 90, getHeight() - 8);
}
