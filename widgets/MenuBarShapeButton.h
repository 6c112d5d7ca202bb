#pragma once

#include "widgets/MenuBarButton.h"

/**
    A menu-bar button that fills a vector icon. The shape always lies in the button's own
    coordinates where it is drawn: a content height fits it into a centred box of that
    height, a resize moves it to the centre, and a new shape keeps the old one's height.
    While hovered it is drawn 4 % smaller on every side.

    Threads: message thread.
*/
class MenuBarShapeButton  : public MenuBarButton
{
public:
    MenuBarShapeButton() = default;

    void setShape (const juce::Path& newShape);
    const juce::Path& getShape() const noexcept     { return shape; }

    void setContentHeight (float height) override;
    int getIdealWidth (float contentHeight) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

private:
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarShapeButton)
};
