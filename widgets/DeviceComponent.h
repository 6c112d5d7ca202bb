#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    One row of the device selector: "KV Lumentrope, sn: 0042" with a "CONNECT" button for a
    free unit or a "DISCONNECT" button for the unit this instance holds. Rows of units the
    user cannot act on (held by another instance, being opened or closed) are greyed and
    have no button; a short note in the button's place says why when there is news (a
    CONNECT that found the unit taken). A unit that the system lists but the plug-in
    cannot open shows the reason and what fixes it, in a taller row.

    A click on the row outside its button does nothing and keeps the popup open.

    Threads: message thread.
*/
class DeviceComponent  : public juce::PopupMenu::CustomComponent
{
public:
    DeviceComponent (juce::int64 serialNumber, bool connectedHere, bool selectable,
                     std::function<void()> onButtonClicked);

    /** A unit that cannot be opened: what is wrong and what fixes it. */
    DeviceComponent (const juce::String& problem, const juce::String& fix);

    /** A word in the button's place of a row without a button. */
    void setNote (const juce::String& newNote);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    /** The row's first line: the product and the serial number (0042), or the problem. */
    juce::String getText() const;

    /** The text colour of the row, highlighted or not. */
    juce::Colour getTextColour (bool highlighted) const;

    juce::TextButton& getButton() noexcept          { return button; }
    const juce::String& getNote() const noexcept    { return note; }
    const juce::String& getFix() const noexcept     { return fix; }

    static juce::String serialText (juce::int64 serialNumber);

    const juce::int64 serialNumber;
    const bool selectable;
    const bool connectedHere;

    static constexpr int rowWidth = 270, rowHeight = 24;
    static constexpr int problemRowWidth = 330, problemRowHeight = 58;

private:
    juce::TextButton button;
    juce::String problem, fix, note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponent)
};
