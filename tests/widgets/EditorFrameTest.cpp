/*
 * Opens a real plugin editor through EditorRig and checks its window: size, layout, scaling,
 * painting and mouse tracking. The tests write settings such as SCALE_FACTOR through the rig, or
 * call handlers directly, then read back bounds, transforms and stored values. Settings belong to
 * the plugin instance and outlast the editor, while sizes and transforms are derived from them. A
 * triggerClick is only posted, so messages must be pumped before its result can be read.
 */
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "widgets/KorvalinderLookAndFeel.h"
#include "chart/panel/ChartPanelView.h"
#include "panels/HeaderPanelView.h"
#include "panels/ParamsPanelView.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    struct EditorFrame : ::testing::Test
    {
        EditorRig rig;
        LumentropeAudioProcessorEditor& editor() { return *rig.editor; }

        // Calls the corner's own handlers, so hitTest plays no part. The press point goes with all
        // three events and the drag distance is measured from it. Positions are local to the
        // corner, which itself moves when the window changes size.
        void dragCorner (float dx, float dy, int mods = 0)
        {
            auto& corner = editor().getCorner();
            const juce::Point<float> down (corner.getWidth() - 2.0f, corner.getHeight() - 2.0f);
            corner.mouseDown (mouseEvent (corner, down, leftButtonWith (mods), down));
            corner.mouseDrag (mouseEvent (corner, down + juce::Point<float> (dx, dy), leftButtonWith (mods), down));
            corner.mouseUp (mouseEvent (corner, down + juce::Point<float> (dx, dy), {}, down));
        }
    };
}

TEST_F (EditorFrame, WindowSizeFollowsScaleStripAndHints)
{
    // At scale 1.0 the window is 1000 x 590, the strip adds 90, the hint bar adds 40 and the
    // corner is 14 square. These are multiplied by the scale and rounded, halves to the even
    // number. At 1.15 strip and hints give 720 * 1.15 = 828, and hints alone 630 * 1.15 = 724.5,
    // so 724.
    const struct { double scale; bool strip, hints; int w, h, hintBar, corner; } cases[] {
        { 1.15, false, false, 1150, 678, 46, 16 },   // 678.5 rounds to the even 678
        { 1.15, false, true, 1150, 724, 46, 16 },
        { 1.15, true, false, 1150, 782, 46, 16 },
        { 1.15, true, true, 1150, 828, 46, 16 },
        { 0.85, false, false, 850, 502, 34, 12 },    // 501.5 rounds to 502
        { 1.0, false, false, 1000, 590, 40, 14 },
        { 2.0, true, true, 2000, 1440, 80, 28 },
        { 0.5, false, false, 500, 295, 20, 7 },
    };

    for (auto c : cases)
    {
        rig.setNonAutomatable (SCALE_FACTOR, c.scale);
        rig.setNonAutomatable (SNAPSHOT_VISIBLE, c.strip);
        rig.setNonAutomatable (HINTS_VISIBLE, c.hints);

        EXPECT_EQ (rig.size(), juce::Rectangle<int> (c.w, c.h)) << c.scale << " " << c.strip << " " << c.hints;
        EXPECT_EQ (editor().getHintBar().getBounds(), juce::Rectangle<int> (0, c.h - c.hintBar, c.w, c.hintBar)) << c.scale;
        EXPECT_EQ (editor().getHintBar().isVisible(), c.hints);
        EXPECT_EQ (editor().getCorner().getBounds(), juce::Rectangle<int> (c.w - c.corner, c.h - c.corner, c.corner, c.corner)) << c.scale;
        // Menu bar and view are laid out 1250 units wide, hence the 1.25: at 1.15 the factor is
        // 0.92, and 1250 * 0.92 = 1150.
        EXPECT_EQ (editor().getMainMenu().getTransform(), juce::AffineTransform::scale ((float) c.scale / 1.25f));
        EXPECT_EQ (editor().getView().getTransform(), juce::AffineTransform::scale ((float) c.scale / 1.25f));
    }
}

TEST_F (EditorFrame, OpensAtTheDefaultSizeWithTheRootViewLaidOutInDesignUnits)
{
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 678));

    auto& view = editor().getView();
    EXPECT_EQ (editor().getMainMenu().getBounds(), juce::Rectangle<int> (0, 0, 1250, 31));
    // Menu bar 31 plus view 706 is 737 units, and 737 * 0.92 is about 678, the window height.
    // Inside the view, 100 + 441 + 165 make up the 706.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 31, 1250, 706));
    EXPECT_EQ (editor().getSnapshotsHolder().getBounds(), juce::Rectangle<int> (0, 31, 1250, 112));
    EXPECT_FALSE (editor().getSnapshotsHolder().isVisible());

    EXPECT_EQ (view.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 1250, 100));
    EXPECT_EQ (view.getChart().getBounds(), juce::Rectangle<int> (0, 100, 1250, 441));
    EXPECT_EQ (view.getParamsPanel().getBounds(), juce::Rectangle<int> (0, 541, 1250, 165));
    EXPECT_TRUE (view.isOpaque());
    EXPECT_TRUE (rig.instance.editors.contains (rig.editor.get()));
}

TEST_F (EditorFrame, ScaleOutsideItsRangeLeavesTheSizeButTheTransformFollows)
{
    // Just past either end of the 0.5 to 2.0 range, then negative and zero. The transform takes
    // the value as given, so -1.0 yields a factor of -0.8 while the window stays at 1150 x 678.
    for (double scale : { 0.49, 2.01, -1.0, 0.0 })
    {
        rig.setNonAutomatable (SCALE_FACTOR, scale);
        EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 678)) << scale;
        EXPECT_EQ (editor().getView().getTransform(), juce::AffineTransform::scale ((float) scale / 1.25f)) << scale;
    }
}

TEST_F (EditorFrame, ResizeCornerDragsTheScaleAndCtrlPressResetsIt)
{
    // One pixel across is 0.001 of scale, and the result is held to 0.5 .. 2.0, so 2000 pixels to
    // the left of 1150 stops at 500 wide. Each drag starts from the size the last one left.
    dragCorner (-2000.0f, 0.0f);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (500, 295));
    EXPECT_EQ ((double) rig.nonAutomatable (SCALE_FACTOR), 0.5);

    dragCorner (5000.0f, 0.0f);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (2000, 1180));

    dragCorner (-1000.0f + 150.0f, 0.0f);   // from 2000 wide to 1150
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 678));

    dragCorner (0.0f, 300.0f);              // a vertical drag changes nothing
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 678));

    auto& corner = editor().getCorner();
    const juce::Point<float> at (corner.getWidth() - 2.0f, corner.getHeight() - 2.0f);
    // Ctrl resets on the press itself, to scale 1.0 and not to the opening 1.15. The events are
    // sent one by one here so that the size can be read between them.
    corner.mouseDown (mouseEvent (corner, at, leftButtonWith (juce::ModifierKeys::ctrlModifier), at));
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1000, 590));
    corner.mouseDrag (mouseEvent (corner, at + juce::Point<float> (400.0f, 0.0f), leftButtonWith (juce::ModifierKeys::ctrlModifier), at));
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1000, 590));   // a drag after the reset press does nothing
    corner.mouseUp (mouseEvent (corner, at, {}, at));

    EXPECT_NEAR (corner.getMinScale(), 0.5f, 1e-6f);
    EXPECT_NEAR (corner.getMaxScale(), 2.0f, 1e-6f);
}

TEST_F (EditorFrame, PressingTheCornerClosesTheAnalyserSettingsWindow)
{
    rig.setNonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    dragCorner (0.0f, 0.0f);
    EXPECT_FALSE ((bool) rig.nonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN));
}

TEST_F (EditorFrame, CornerIsHitOnlyOnItsRaisedTriangleAndDrawnWhileThePointerIsOverTheEditor)
{
    auto& corner = editor().getCorner();   // 16 x 16 at 1.15
    // With a 16 pixel corner the rule is y >= 12 - x, the lower right triangle raised by 4: (0,
    // 11) just fails since 11 < 12, and (15, 0) passes since 0 >= -3.
    EXPECT_TRUE (corner.hitTest (15, 15));
    EXPECT_TRUE (corner.hitTest (15, 0));
    EXPECT_TRUE (corner.hitTest (8, 4));     // 4 >= 16 - 4 - 8
    EXPECT_FALSE (corner.hitTest (8, 3));
    EXPECT_FALSE (corner.hitTest (0, 11));

    // The snapshot stays transparent where nothing is painted, so the alpha of one pixel near the
    // bottom right tells whether the corner was drawn.
    auto drawn = [&]
    {
        const auto image = corner.createComponentSnapshot (corner.getLocalBounds(), false);
        return image.getPixelAt (14, 14).getAlpha() > 0;
    };

    EXPECT_FALSE (drawn());
    rig.setNonAutomatable (MOUSE_OVER_EDITOR, true);
    EXPECT_TRUE (drawn());
}

TEST_F (EditorFrame, HintsOnWhileTheStripIsShownGrowTheWindowAndLeaveTheView)
{
    rig.setNonAutomatable (SNAPSHOT_VISIBLE, true);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 782));
    EXPECT_EQ (editor().getView().getY(), 31 + 112);

    rig.setNonAutomatable (HINTS_VISIBLE, true);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 828));
    EXPECT_EQ (editor().getView().getY(), 31 + 112);
}

TEST_F (EditorFrame, StripToggledFromTheMenuBarSlidesAndMovesTheViewAtTheRightMoments)
{
    auto& holder = editor().getSnapshotsHolder();
    auto& view = editor().getView();

    // The posted click needs a round of messages before the setting changes. A click makes the
    // strip slide, whereas a test that writes SNAPSHOT_VISIBLE directly finds the final layout at
    // once.
    editor().getMainMenu().getSnapshotsButton().triggerClick();
    pumpMessages (1);
    // Showing: the view moves down at the start of the slide.
    EXPECT_TRUE ((bool) rig.nonAutomatable (SNAPSHOT_VISIBLE));
    EXPECT_EQ (view.getY(), 31 + 112);
    EXPECT_TRUE (holder.isVisible());
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 782));
    EXPECT_TRUE (pumpUntil ([&] { return holder.getState() == KvSnapshotsAnimated::shown; }, 60000));
    EXPECT_EQ (holder.strip.getY(), 0);

    editor().getMainMenu().getSnapshotsButton().triggerClick();
    pumpMessages (1);
    // Hiding: the view stays until the slide has ended.
    EXPECT_FALSE ((bool) rig.nonAutomatable (SNAPSHOT_VISIBLE));
    // The setting is already false, but view and window wait for the state hidden: y 143 and
    // height 782 until then, 31 and 678 afterwards.
    EXPECT_EQ (view.getY(), 31 + 112);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 782));
    EXPECT_TRUE (pumpUntil ([&] { return holder.getState() == KvSnapshotsAnimated::hidden; }, 60000));
    EXPECT_EQ (view.getY(), 31);
    EXPECT_FALSE (holder.isVisible());
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1150, 678));
}

TEST_F (EditorFrame, EveryPixelOfTheWindowIsPaintedAtEveryScaleWithAndWithoutStripAndHints)
{
    // The editor leaves out of its own fill the whole pixels its scaled opaque children
    // cover; none may be left unpainted around them.
    const auto unpainted = juce::Colours::magenta;

    // Scaled edges often miss whole pixels: at 1.15 the menu bar ends at 31 * 0.92 = 28.52, so it
    // covers pixel row 28 only in part, and the background would show there if the editor left
    // that row out of its fill.
    for (double scale : { 0.5, 0.85, 1.15, 1.6, 2.0 })
        for (bool strip : { false, true })
            for (bool hints : { false, true })
            {
                rig.setNonAutomatable (SCALE_FACTOR, scale);
                rig.setNonAutomatable (SNAPSHOT_VISIBLE, strip);
                rig.setNonAutomatable (HINTS_VISIBLE, hints);
                pumpMessages (1);

                juce::Image image (juce::Image::RGB, editor().getWidth(), editor().getHeight(), false, juce::SoftwareImageType());
                image.clear (image.getBounds(), unpainted);
                {
                    juce::Graphics g (image);
                    editor().paintEntireComponent (g, true);
                }

                auto tinted = 0;

                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                    {
                        const auto p = image.getPixelAt (x, y);
                        // Counts partial leaks as well: magenta is (255, 0, 255), so a quarter of
                        // it blended over grey still lifts red and blue about 64 above green, past
                        // the limit of 60. The editor's own colours must stay below that limit, or
                        // they would be counted too.
                        tinted += (p.getRed() - p.getGreen() > 60 && p.getBlue() - p.getGreen() > 60) ? 1 : 0;
                    }

                EXPECT_EQ (tinted, 0) << "scale " << scale << ", strip " << strip << ", hints " << hints;
            }
}

TEST_F (EditorFrame, SnapshotValueSelectsItsButton)
{
    // The value is cut to a whole number and held to 0 .. 31: 2.9 selects 2, 40 selects 31 and -3
    // selects 0.
    const struct { float value; int index; } cases[] { { 2.9f, 2 }, { 40.0f, 31 }, { -3.0f, 0 }, { 0.0f, 0 }, { 31.0f, 31 } };
    auto& strip = editor().getSnapshotsHolder().strip;

    for (auto c : cases)
    {
        editor().automatableParamChanged (SNAPSHOT, c.value);   // what the store's listener call does, for any value

        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (strip.getButton (i).getToggleState(), i == c.index) << c.value << " button " << i;
    }

    strip.getButton (6).triggerClick();
    pumpMessages (5);
    EXPECT_EQ (rig.params.getAutomatableParam (SNAPSHOT), 6.0f);
}

TEST_F (EditorFrame, HostAsksForTheParameterUnderThePointer)
{
    auto& strip = editor().getSnapshotsHolder().strip;
    // A button and the bare strip both lead to SNAPSHOT; -1 tells the host that the component
    // stands for no parameter.
    EXPECT_EQ (editor().getControlParameterIndex (strip.getButton (12)), SNAPSHOT);
    EXPECT_EQ (editor().getControlParameterIndex (strip), SNAPSHOT);
    EXPECT_EQ (editor().getControlParameterIndex (editor().getView().getChart()), -1);
    EXPECT_EQ (editor().getControlParameterIndex (editor().getView().getParamsPanel()), -1);
    EXPECT_EQ (editor().getControlParameterIndex (editor().getMainMenu()), -1);
}

TEST_F (EditorFrame, MouseOverEditorFollowsThePointerBetweenChildrenAndOpenPopups)
{
    auto& menu = editor().getMainMenu();
    auto& view = editor().getView();

    // The handlers get events of the editor's children, with positions in the child's coordinates.
    // In the menu bar, 31 units high, y 60 is outside the bar but still inside the editor, whereas
    // y 5000 in the view is outside both.
    editor().mouseEnter (mouseEvent (menu, { 100.0f, 10.0f }));
    EXPECT_TRUE ((bool) rig.nonAutomatable (MOUSE_OVER_EDITOR));

    // From the menu bar onto the root view: an exit inside the editor, then an enter.
    editor().mouseExit (mouseEvent (menu, { 100.0f, 60.0f }));
    editor().mouseEnter (mouseEvent (view, { 100.0f, 20.0f }));
    EXPECT_TRUE ((bool) rig.nonAutomatable (MOUSE_OVER_EDITOR));

    // While a popup menu is open, leaving the editor must keep the flag on; the same exit with the
    // menu closed clears it.
    rig.setNonAutomatable (POPUPMENUOPENED, true);
    editor().mouseExit (mouseEvent (view, { 100.0f, 5000.0f }));
    EXPECT_TRUE ((bool) rig.nonAutomatable (MOUSE_OVER_EDITOR));

    rig.setNonAutomatable (POPUPMENUOPENED, false);
    editor().mouseExit (mouseEvent (view, { 100.0f, 5000.0f }));
    EXPECT_FALSE ((bool) rig.nonAutomatable (MOUSE_OVER_EDITOR));

    // Sets the flag again, otherwise the check after closing would pass on the old value.
    editor().mouseEnter (mouseEvent (view, { 100.0f, 20.0f }));
    rig.editor.reset();
    EXPECT_FALSE ((bool) rig.nonAutomatable (MOUSE_OVER_EDITOR));   // closing the editor clears it
}

TEST_F (EditorFrame, ReopenedEditorComesBackAtTheSameSizeAndLeavesTheEditorList)
{
    rig.setNonAutomatable (SCALE_FACTOR, 0.85);
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    // The instance keeps the settings, so the new editor starts at scale 0.85 with hints: 630 *
    // 0.85 = 535.5, rounded to 536.
    rig.editor.reset();
    EXPECT_TRUE (rig.instance.editors.isEmpty());

    rig.openEditor();
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (850, 536));
    EXPECT_TRUE (rig.editor->getHintBar().isVisible());
    EXPECT_EQ (rig.instance.editors.size(), 1);
}

TEST (EditorLook, TheProductLookStaysTheDefaultWhileAnyEditorIsOpen)
{
    for (bool laterClosesFirst : { true, false })
    {
        EditorRig first;
        EditorRig second;
        // The temporary SharedKorvalinderLook gives up its use at the end of this statement, so
        // the count of 2 below comes from the two editors alone.
        auto* ours = &SharedKorvalinderLook().get();

        EXPECT_EQ (SharedKorvalinderLook::getUseCount(), 2);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), ours);

        (laterClosesFirst ? second : first).editor.reset();
        EXPECT_EQ (SharedKorvalinderLook::getUseCount(), 1);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), ours) << laterClosesFirst;
        EXPECT_NE (dynamic_cast<KorvalinderLookAndFeel*> (&(laterClosesFirst ? first : second).editor->getLookAndFeel()), nullptr);

        (laterClosesFirst ? first : second).editor.reset();
        EXPECT_EQ (SharedKorvalinderLook::getUseCount(), 0);
        // With the last use gone the look may be destroyed, so the type of the default is checked
        // here and the pointer in ours is no longer used.
        EXPECT_EQ (dynamic_cast<KorvalinderLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}
