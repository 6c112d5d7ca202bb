#pragma once

#include "widgets/KvNeuMorphShadow.h"

/**
    A component drawn in the soft, extruded style: two companion shadows (a light one up
    and left, a dark one down and right, Depth pixels away) that the subclass places in
    its parent behind itself and that follow its outline.

    Thread: message thread.
*/
template <class ComponentType, int Depth>
class KvNeuMorphComponent  : public ComponentType
{
public:
    KvNeuMorphShadow& getCompanion (int index) noexcept     { return index == 0 ? lightShadow : darkShadow; }

protected:
    /** Puts both companions into the parent directly behind this component. */
    void placeCompanionsInParent()
    {
        for (auto* c : { &lightShadow, &darkShadow })
            if (auto* old = c->getParentComponent())
                old->removeChildComponent (c);

        if (auto* parent = this->getParentComponent())
        {
            const auto index = parent->getIndexOfChildComponent (this);
            parent->addChildComponent (lightShadow, index);
            parent->addChildComponent (darkShadow, index);
            lightShadow.setVisible (this->isVisible());
            darkShadow.setVisible (this->isVisible());
        }
    }

    /** The companions take the outline (in this component's coordinates) and bounds. */
    void updateCompanions (const juce::Path& outline)
    {
        companionOutline = outline;
        lightShadow.follow (outline, this->getBounds());
        darkShadow.follow (outline, this->getBounds());
    }

    void moved() override
    {
        ComponentType::moved();
        updateCompanions (companionOutline);
    }

    juce::Path companionOutline;

    KvNeuMorphShadow lightShadow { juce::Colour (0x30ffffff), { -Depth * 3, -Depth * 3 } };
    KvNeuMorphShadow darkShadow { juce::Colour (0x90000000), { Depth * 3, Depth * 3 } };
};
