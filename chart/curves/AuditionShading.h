#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <optional>

/**
    Where the chart shades the spectrum while one band is auditioned: the region heard lies
    between a low and a high edge, and the chart is darkened below the low edge, above the
    high edge or both. A bell's heard region widens as its Q falls, the passive bands' as
    their bandwidth grows (`offset`: pixels added on each shaded side).

    The region follows from the band's code (AuditionBand) and the channel's parameters,
    from a drag of that band's handle, or from a change of one of those parameters.

    Pure: any thread (the audition node calls it on the message thread).
*/
struct AuditionShading
{
    float lowEdge = -1.0f, highEdge = -1.0f;    // Hz
    bool shadeBelow = false, shadeAbove = false;
    float offset = 0.0f;                        // pixels

    /** The current plain value of an automatable index. */
    using Reader = std::function<float (int index)>;

    /** The heard half-width factor of a bell: 2.1 at Q 0.1 down to 0.175 at Q 10. */
    static float bellSpread (float q) noexcept;

    /** Whether a code's region is taken from the channel shown (the digital bands). */
    static bool needsShownChannel (int code) noexcept;

    /** The region of a code from the parameters of a channel; nothing for 0 and unknown codes. */
    static std::optional<AuditionShading> forCode (int code, int channel, const Reader&, float width);

    /** The region of a HANDLE XYQ DRAG message of the auditioned band (either channel's mask,
        the band's element count); nothing for any other message. */
    static std::optional<AuditionShading> forDrag (int code, const juce::var& message, float width);

    /** The region after a change of one of the channel's parameters; nothing when the
        parameter does not shape the auditioned band's region. */
    static std::optional<AuditionShading> forChange (int code, int channel, int index, float value,
                                                     const Reader&, float width);

    /** The parameters of channel 0 whose changes move a region (channel 1: each + 1). */
    static const std::vector<int>& getFollowedParameters();

    /** The shading as filled rectangles (`area`) and edge lines (`outline`), in pixels of a
        chart `width` by `height`, with `xOf` the column of a frequency. */
    void buildPaths (const std::function<float (float)>& xOf, int width, int height, juce::Path& area, juce::Path& outline) const;
};
