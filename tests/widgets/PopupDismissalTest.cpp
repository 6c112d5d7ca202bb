// When the device selector closes from what the system tells of the pointer and of the editor's
// window, sampled while it shows.

#include "widgets/PopupDismissal.h"

#include <gtest/gtest.h>

namespace
{
    // One call to shouldClose and its expected answer. The rows fill the fields by position, so
    // the first three must stay in argument order with the answer last.
    struct Sample
    {
        bool buttonDown, inside, viewable, closes;
    };

    // The samples are one continuous story, because an answer depends on what came before: button
    // down and pointer outside closes after a released sample, but not after a press begun inside.
    struct Case
    {
        const char* name;
        bool heldAtStart;
        std::vector<Sample> samples;
    };
}

TEST (PopupDismissal, ClosesAtAPressBegunOutsideTheWindowOrWhenTheWindowGoesOutOfSight)
{
    const Case cases[] {
        { "a press outside the window", false, { { false, false, true, false }, { true, false, true, true } } },
        { "a press inside the window is the editor's to judge", false, { { true, true, true, false }, { false, true, true, false } } },
        { "a press begun inside and dragged outside", false, { { true, true, true, false }, { true, false, true, false } } },
        { "a press held since before it showed", true, { { true, false, true, false }, { true, false, true, false } } },
        { "that press released, then a new one outside", true, { { true, false, true, false }, { false, false, true, false }, { true, false, true, true } } },
        { "the window hidden", false, { { false, true, true, false }, { false, true, false, true } } },
        { "the window hidden while a press is held", true, { { true, true, false, true } } },
        { "the pointer moving outside with no button", false, { { false, false, true, false }, { false, true, true, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new object for each case keeps a press left held by one row from leaking into the
        // next.
        PopupDismissal rules;
        rules.start (c.heldAtStart);

        for (size_t i = 0; i < c.samples.size(); ++i)
        {
            const auto& s = c.samples[i];
            // Asked exactly once per sample, since a repeated call would count as another sample
            // of the pointer.
            EXPECT_EQ (rules.shouldClose (s.buttonDown, s.inside, s.viewable), s.closes) << "sample " << i;
        }
    }
}
