/*
 * Tests the bar that shows help for whatever the mouse is over, and the tagged-text widget inside
 * it. The first fixture drives a whole editor through its stored values: a hover writes an index,
 * the help text for it lands in HINT_DESCRIPTION, and the bar shows it. The second fixture holds a
 * bare KvFormattedText and checks the style given to the characters and the width the text takes.
 * Both measure with laidOutWidth, which replaces the widget's text, so checks on the shown text
 * have to come before it or allow for it.
 */
#include "panels/HeaderMasterSlider.h"
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "widgets/HelpTexts.h"
#include "widgets/KvFormattedText.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // Searches depth first and returns the first match: a child is tested before its own children,
    // and they before its next sibling. A T that the predicate turns down is still searched
    // inside. Without a match the result is null, so callers assert on it; the component stays
    // owned by its parent.
    template <class T>
    T* findChild (juce::Component& parent, std::function<bool (T&)> matches = nullptr)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                if (matches == nullptr || matches (*t))
                    return t;

            if (auto* found = findChild<T> (*child, matches))
                return found;
        }

        return nullptr;
    }

    // The width the editor gives a text laid out on one line, past its indents: tags drawn
    // 0.1 high take almost none. The view is narrowed first, as the editor's text area is
    // never narrower than its view.
    int laidOutWidth (KvFormattedText& text, const juce::String& content)
    {
        auto& editor = text.getEditor();
        const auto bounds = text.getBounds();
        text.setBounds (bounds.withWidth (1));
        // On a single line nothing wraps, so the width grows with the whole content and not with
        // the view.
        editor.setMultiLine (false);

        // The width reported for an empty text is what the editor adds by itself; taking it off
        // leaves the content's share.
        text.setText ({});
        const auto indents = editor.getTextWidth();
        text.setText (content);
        const auto width = editor.getTextWidth() - indents;

        // Multi-line with word wrap and the old bounds come back, as the tests go on using the
        // widget. Its text is not put back: the content measured last stays in it.
        editor.setMultiLine (true, true);
        text.setBounds (bounds);
        return width;
    }

    struct HintBarInEditor : ::testing::Test
    {
        EditorRig rig;
        // Refers into the editor that rig holds, so it has to be declared after rig, and a test
        // that closed the editor could not use it any more.
        HintBar& bar = rig.editor->getHintBar();

        // The text comes back with its tags still in it, which lets the tests compare it with a
        // help text as it is.
        juce::String shown()    { return bar.getFormattedText().getText(); }
    };
}

TEST_F (HintBarInEditor, HoveringTheOutputLevelShowsItsHelpAndLeavingEmptiesTheBar)
{
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    auto* outLevel = findChild<HeaderMasterSlider> (*rig.editor);
    ASSERT_NE (outLevel, nullptr);
    const auto expected = getHardwareControlHelpText (outLevel->getParamIndex());
    ASSERT_TRUE (expected.startsWith ("<b>OUTPUT LEVEL:</b>"));

    // Nothing pumps messages between this call and the checks, so the index, the description and
    // the bar's text must all be updated before it returns.
    outLevel->mouseEnter (mouseEvent (*outLevel, { 2.0f, 2.0f }));
    EXPECT_EQ (rig.nonAutomatable (HINT_DESCRIPTION).toString(), expected);
    EXPECT_EQ (shown(), expected);
    EXPECT_TRUE (bar.isVisible());

    // "OUTPUT LEVEL:" and "Tip:" take the bold style; the four tags take no room.
    auto& text = bar.getFormattedText();
    // One number per character: -1 for a character of a hidden tag, 0 for plain and 1 for bold.
    // The opening tag fills places 0 to 2, so place 3 is the O of OUTPUT.
    const auto styles = text.styleOfEachCharacter (expected);
    EXPECT_EQ (styles[3], 1);
    EXPECT_EQ (styles[(size_t) expected.indexOf ("Tip:")], 1);
    EXPECT_EQ (styles[(size_t) expected.indexOf ("Controls")], 0);
    EXPECT_EQ (styles[0], -1);
    EXPECT_TRUE (text.getStyleFont (1).isBold());
    // Taking the tags out also takes the bold away, so this comparison relies on bold being no
    // wider than plain inside the editor. The FormattedText tests below measure bold where it is
    // wider.
    EXPECT_NEAR (laidOutWidth (text, expected), laidOutWidth (text, expected.replace ("<b>", "").replace ("</b>", "")), 2);

    outLevel->mouseExit (mouseEvent (*outLevel, { -5.0f, 2.0f }));
    EXPECT_EQ ((int) rig.nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
    EXPECT_EQ (rig.nonAutomatable (HINT_DESCRIPTION).toString(), juce::String());
    EXPECT_EQ (shown(), juce::String());
}

TEST_F (HintBarInEditor, TheLastHoverWriteDecidesAndUnknownItemsGiveAnEmptyBar)
{
    rig.setNonAutomatable (AUTOMATABLE_PARAM_ID, EQ2_R_GAIN);
    EXPECT_TRUE (shown().startsWith ("<b>EQ2 GAIN:</b>"));

    // AUTOMATABLE_PARAM_ID still holds the EQ2 gain here: neither value has priority, the one
    // written last sets the text.
    rig.setNonAutomatable (NON_AUTOMATABLE_PARAM_ID, SELECTED_PRESET);
    EXPECT_EQ (shown(), getUiItemHelpText (SELECTED_PRESET, true));

    // An item without help text empties the bar; the preset's text must not stay behind.
    rig.setNonAutomatable (NON_AUTOMATABLE_PARAM_ID, CAN_UNDO);
    EXPECT_EQ (shown(), juce::String());

    // SNAPSHOT is 85, so 86 is the first index past it.
    rig.setNonAutomatable (AUTOMATABLE_PARAM_ID, 86);
    EXPECT_EQ (shown(), juce::String());
}

TEST_F (HintBarInEditor, HoverChangesTheTextWhileTheBarIsHidden)
{
    rig.setNonAutomatable (HINTS_VISIBLE, false);
    EXPECT_FALSE (bar.isVisible());

    rig.setNonAutomatable (NON_AUTOMATABLE_PARAM_ID, ANALYSER_ON_OFF);
    EXPECT_EQ (rig.nonAutomatable (HINT_DESCRIPTION).toString(), getUiItemHelpText (ANALYSER_ON_OFF, true));

    // No hover is repeated here: the text set while the bar was hidden has to be there as soon as
    // it shows.
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (shown(), getUiItemHelpText (ANALYSER_ON_OFF, true));
}

TEST_F (HintBarInEditor, TheBarGrowsWithTheScaleButItsTextKeepsFourteenPixels)
{
    rig.setNonAutomatable (HINTS_VISIBLE, true);

    // The heights are 40 times the scale: 0.85 x 40 = 34 and 1.15 x 40 = 46. The first pair is
    // spelled out to give the list its element type.
    for (const auto& [scale, barHeight] : { std::pair { 0.5, 20 }, { 0.85, 34 }, { 1.15, 46 }, { 2.0, 80 } })
    {
        rig.setNonAutomatable (SCALE_FACTOR, scale);
        SCOPED_TRACE (scale);
        EXPECT_EQ (bar.getHeight(), barHeight);
        EXPECT_EQ (bar.getWidth(), rig.editor->getWidth());
        EXPECT_EQ (bar.getBottom(), rig.editor->getHeight());
        EXPECT_FLOAT_EQ (bar.getFormattedText().getBaseFont().getHeight(), 14.0f);
        // The bar gets real bounds for its size. A scaling transform would enlarge the drawn text
        // as well, although the font still reported 14.
        EXPECT_TRUE (bar.getTransform().isIdentity());
    }
}

TEST_F (HintBarInEditor, ClicksPassThroughTheBarToWhatLiesUnderIt)
{
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    // getComponentAt finds nothing in an invisible component, so the editor must be visible before
    // the search.
    rig.editor->setVisible (true);
    // These bounds are relative to the bar's parent and are used below as a point in the editor.
    const auto inBar = bar.getBounds().getCentre();
    auto* hit = rig.editor->getComponentAt (inBar);

    ASSERT_NE (hit, nullptr);
    EXPECT_FALSE (hit == &bar || bar.isParentOf (hit));
}

TEST_F (HintBarInEditor, EveryHelpTextFitsTheBarFromScaleZeroPointEightFiveUp)
{
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    // The bar is 34 pixels high at this scale: two lines of 14 take 28, a third would need 42.
    rig.setNonAutomatable (SCALE_FACTOR, 0.85);
    auto& editor = bar.getFormattedText().getEditor();

    const auto check = [&] (const juce::String& text)
    {
        rig.setNonAutomatable (HINT_DESCRIPTION, text);
        EXPECT_LE (editor.getTextHeight(), editor.getHeight()) << text;
    };

    for (int key = 0; key < numAutomatableParams; ++key)
        check (getHardwareControlHelpText (key));

    // Items without a help text, such as CAN_UNDO, give an empty string, which fits as well.
    for (int key = 0; key < numNonAutomatableParams; ++key)
        check (getUiItemHelpText (key, true));

    // The measure does catch a text that needs a third line.
    rig.setNonAutomatable (HINT_DESCRIPTION, juce::String::repeatedString (getHardwareControlHelpText (SNAPSHOT), 2));
    EXPECT_GT (editor.getTextHeight(), editor.getHeight());
}

//==============================================================================
namespace
{
    // Outside an editor the framework's own look draws bold wider than plain, so the
    // laid-out widths show which font each run really has.
    struct FormattedText : ::testing::Test
    {
        // The tests compare against juce::Font (14.0f), so the widget must be given that same
        // height.
        FormattedText()
        {
            text.setBounds (0, 0, 2000, 40);
            text.setFont (juce::Font (14.0f));
        }

        int width (const juce::String& content)     { return laidOutWidth (text, content); }

        KvFormattedText text;
    };
}

TEST_F (FormattedText, BoldRunsAreLaidOutInTheBoldFontAndTheirTagsTakeNoRoom)
{
    const auto plain = width ("WWWWWWWWWW");
    const auto bold = width ("<b>WWWWWWWWWW</b>");
    EXPECT_GT (bold, plain);

    juce::Font boldFont = text.getStyleFont (1);
    // The gain in width is compared with the difference between the two fonts' own widths. Tags
    // that took room would add to the bold side and break the 2 pixel limit.
    EXPECT_NEAR (bold - plain, boldFont.getStringWidthFloat ("WWWWWWWWWW") - juce::Font (14.0f).getStringWidthFloat ("WWWWWWWWWW"), 2.0);
    EXPECT_EQ (text.getText(), "<b>WWWWWWWWWW</b>");   // the tags stay in the text
}

TEST_F (FormattedText, TagsWithoutAPartnerOrInTheWrongOrderStayVisible)
{
    const juce::Font plainFont (14.0f);

    // In turn: closed before it is opened, opened and not closed, closed and not opened, and
    // closed by the tag of another style.
    for (const auto* content : { "</b>x<b>", "<b>x", "x</i>", "<u>x</b>" })
    {
        SCOPED_TRACE (content);
        // The expected width is that of the whole string, tags included, in the plain font.
        EXPECT_NEAR (width (content), plainFont.getStringWidthFloat (content), 2.0);

        for (auto style : text.styleOfEachCharacter (content))
            EXPECT_EQ (style, 0);
    }
}

TEST_F (FormattedText, StylesDoNotCombineAndTheStyleAppliedLaterWins)
{
    // Bold, then underline, then italic: an italic run inside a bold one is italic only.
    const juce::String boldAroundItalic ("<b>ab<i>cd</i>ef</b>");
    // Three places for an opening tag and four for a closing one: 3 + 2 + 3 + 2 + 4 + 2 + 4 = 20
    // entries, with 1 for bold and 3 for italic.
    const std::vector<int> expected { -1, -1, -1, 1, 1, -1, -1, -1, 3, 3, -1, -1, -1, -1, 1, 1, -1, -1, -1, -1 };
    EXPECT_EQ (text.styleOfEachCharacter (boldAroundItalic), expected);

    // The other way round the bold run turns italic too, and its tags stay hidden.
    const juce::String italicAroundBold ("<i>ab<b>cd</b>ef</i>");
    const std::vector<int> italicOnly { -1, -1, -1, 3, 3, -1, -1, -1, 3, 3, -1, -1, -1, -1, 3, 3, -1, -1, -1, -1 };
    EXPECT_EQ (text.styleOfEachCharacter (italicAroundBold), italicOnly);
    EXPECT_NEAR (width (italicAroundBold), text.getStyleFont (3).getStringWidthFloat ("abcdef"), 2.0);

    // Several runs of one style, and the underline run in between.
    const std::vector<int> runs { -1, -1, -1, 1, -1, -1, -1, -1, 0, -1, -1, -1, 2, -1, -1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, -1 };
    // The spaces at places 8 and 17 lie between the runs and stay plain, and the b at place 12 has
    // style 2, the underline.
    EXPECT_EQ (text.styleOfEachCharacter ("<b>a</b> <u>b</u> <b>c</b>"), runs);
}

TEST_F (FormattedText, TheTextEditorIsReadOnlyWhiteOnTheOwnersBackgroundAndLeftCentred)
{
    auto& editor = text.getEditor();
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_FALSE (editor.isPopupMenuEnabled());
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
    // Alpha 0 paints nothing, which lets the owner's background show through.
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (editor.getBounds(), text.getLocalBounds());
}
