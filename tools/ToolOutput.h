#pragma once

#include "core/KvFileReplace.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

/*
    The output files of the commands in tools/: a path where something other than a file
    stands (a folder, a device, a pipe) is refused before any work is done, and a file is
    written whole or not at all, through links, keeping its permissions.
*/
namespace ToolOutput
{
    /** Exit code of a refused output path, as for any other bad argument. */
    constexpr int refusedExitCode = 2;

    /** False, with the reason on stderr after the tool's name, when out cannot be written. */
    inline bool mayWrite (const char* tool, const juce::File& out)
    {
        const auto checked = KvFileReplace::checkTarget (out);

        if (checked.wasOk())
            return true;

        std::cerr << tool << ": cannot write " << checked.getErrorMessage() << std::endl;
        return false;
    }

    inline juce::Result writeBytes (const juce::File& out, const juce::MemoryBlock& bytes)
    {
        return KvFileReplace::replaceContent (out, bytes);
    }

    inline juce::Result writePng (const juce::File& out, const juce::Image& image)
    {
        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (image, png))
            return juce::Result::fail ("the image could not be encoded as PNG");

        return writeBytes (out, png.getMemoryBlock());
    }

    inline juce::Result writeText (const juce::File& out, const juce::String& text)
    {
        return writeBytes (out, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
}
