#pragma once

#include <juce_core/juce_core.h>

/**
    Walks a block in juce::ValueTree::writeToStream form without building anything, and
    says whether juce::ValueTree::readFromStream may be given it. The framework's reader
    trusts the counts in the stream: a few random bytes can make it reserve room for
    millions of children, build endless arrays or recurse until the stack runs out. This
    walk checks every count against the bytes that remain and against fixed limits, and
    accepts only the forms the framework's writer produces.

    Threads: any (pure).
*/
class ValueTreeStreamValidator
{
public:
    struct Limits
    {
        int maxDepth = 8;                   // levels of nodes below the root
        int maxNodes = 20000;
        int maxPropertiesPerNode = 64;
        int maxProperties = 100000;
        int maxArrayDepth = 4;              // arrays inside property values
        int maxArrayElements = 10000;
    };

    /** The number of bytes the tree at the start of the block occupies, or -1 when the
        block is not a tree within the limits.
    */
    static juce::int64 measure (const void* data, size_t size, const Limits& limits);
    static juce::int64 measure (const void* data, size_t size)     { return measure (data, size, Limits()); }

private:
    class Walker;
};
