#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <vector>

/**
    The scales of the spectrum analyser: level labels down the side (every 5, 10 or 20
    dB), frequency labels along the bottom (1, 2 and 5 of each decade), optional grid
    lines, and the cursor read-out, two small boxes with a soft shadow that show the
    level and the frequency under the mouse.

    All drawing is kept as paths of glyph outlines, rebuilt only on the first paint after
    the geometry, a range or a font changed, and filled with one colour each. It is no
    component: its owner calls it from its own resize and paint handlers.

    Thread: message thread only.
*/
class KvFftRuller
{
public:
    KvFftRuller();
    virtual ~KvFftRuller() = default;

    /** The area of the scales: only its size counts here; marks everything for rebuilding. */
    virtual void setArea (const int& x, const int& y, const int& width, const int& height);

    /** Fills the grid path (rebuilt through buildGridPath when marked) in the grid colour. */
    virtual void paintGrid (juce::Graphics& g);

    /** The two read-out boxes and their text, while the cursor is visible. */
    virtual void paintCursorReadout (juce::Graphics& g);

    virtual void buildAxisLabels (juce::Path& path);
    virtual void buildGridLines (juce::Path& path);
    virtual void buildCursorLabels (juce::Path& path);

    /** Empty here: the grid this class paints stays empty unless a subclass fills it. */
    virtual void buildGridPath (juce::Path& path);

    //==============================================================================
    void setDbRange (const float& newMinDb, const float& newMaxDb);
    void setFrequencyRange (const float& newMinHz, const float& newMaxHz);
    void setGridLineThickness (float thickness);

    /** The axis labels' font; the label boxes scale with its height (set the area first). */
    void setAxisFont (const juce::Font& font);

    /** The read-out's font; the boxes scale with its height, and their backgrounds are
        rendered with a shadow of the given colour.
    */
    void setLabelFont (const juce::Font& font, juce::uint32 shadowColour);

    void setCursorPosition (float x, float y);
    void setCursorVisible (bool shouldBeVisible)    { cursorVisible = shouldBeVisible; }
    void setLevelBoxOrigin (float x, float y);
    void setFrequencyBoxOrigin (float x, float y);
    void setCursorTextColour (const juce::Colour& colour)   { cursorTextColour = colour.getARGB(); }

    void applyGridColourPreset()            { gridColour = 0xffbddaff; }
    void applyLabelColourPreset()           { labelColour = 0xff757575; }
    void applyBackgroundColourPreset()      { backgroundColour = 0xff0f0a0f; }

    /** Fills the axis labels (rebuilt when marked) in the label colour. */
    void paintAxisLabels (juce::Graphics& g);

    //==============================================================================
    float frequencyAtX (float x) const noexcept;
    float dbAtY (float y) const noexcept;
    float yForLevel (float db) const noexcept;
    float xForFrequency (float hz) const noexcept;

    /** 5 dB below a range of 40, 10 below 100, else 20. */
    float getLevelStep() const noexcept;

    /** The levels that get a label below the top one (minDb itself gets none). */
    std::vector<float> getLevelLabelValues() const;

    /** Every frequency of the grid, and the ones that get a label (1, 2 and 5 of a decade). */
    std::vector<float> getGridFrequencies() const;
    std::vector<float> getLabelledFrequencies() const;

    static juce::String formatNoDecimals (float value);
    static juce::String formatAxisFrequency (float hz);
    static juce::String formatCursorLevel (float db);
    static juce::String formatCursorFrequency (float hz);

    /** A read-out box background: drawn at twice the size with its shadow, then halved. */
    static juce::Image renderBoxImage (float width, float height, juce::Colour shadowColour);
    static int boxShadowRadius (float doubledHeight) noexcept;

    juce::Rectangle<float> getLevelBox() const noexcept          { return levelBox; }
    juce::Rectangle<float> getFrequencyBox() const noexcept      { return frequencyBox; }
    juce::Rectangle<float> getLevelLabelBox() const noexcept     { return levelLabelBox; }
    juce::Rectangle<float> getFrequencyLabelBox() const noexcept { return frequencyLabelBox; }
    const juce::Image& getLevelBoxImage() const noexcept         { return levelBoxImage; }
    const juce::Image& getFrequencyBoxImage() const noexcept     { return frequencyBoxImage; }
    const juce::Path& getLabelsPath() const noexcept             { return labelsPath; }
    const juce::Path& getCursorPath() const noexcept             { return cursorPath; }

    /** Where the two read-out boxes are drawn for the present cursor. */
    juce::Rectangle<float> getPlacedLevelBox() const noexcept;
    juce::Rectangle<float> getPlacedFrequencyBox() const noexcept;

protected:
    template <typename Visitor>
    void forEachFrequency (Visitor&& visit) const;

    juce::uint32 backgroundColour = 0xff000000;
    juce::uint32 labelColour = 0xffffffff;
    juce::uint32 cursorTextColour = 0xffffffff;
    juce::uint32 gridColour = 0xffffffff;
    float minDb = -90.0f;
    float maxDb = -0.0f;
    float minHz = 10.0f;
    float maxHz = 30000.0f;
    float width = 1000.0f;
    float height = 200.0f;
    juce::Rectangle<float> levelLabelBox, frequencyLabelBox;
    juce::Rectangle<float> levelBox, frequencyBox;
    juce::Font axisFont { 20.0f };
    juce::Font labelFont { 20.0f };
    float gridLineThickness = 0.25f;
    std::atomic<bool> labelsDirty { false };
    std::atomic<bool> gridDirty { false };
    bool cursorDirty = false;
    juce::Path labelsPath, gridPath, cursorPath;
    bool cursorVisible = false;
    float cursorY = 0.0f;
    float cursorX = 0.0f;
    juce::Point<float> levelBoxOrigin, frequencyBoxOrigin;
    juce::Image frequencyBoxImage, levelBoxImage;

private:
    JUCE_DECLARE_NON_COPYABLE (KvFftRuller)
};
