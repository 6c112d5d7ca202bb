#pragma once

#include <juce_core/juce_core.h>

/**
    Readers for presets of this plug-in that other hosts and formats saved: ".aupreset"
    property lists, ".vstpreset" and ".fxp" files, and ".tfx" settings files. Each pulls
    the plug-in's state out of the file and returns it as a block that
    LumentropeParamsManager::loadState reads, or an empty block when the file holds none.

    The ".vstpreset" reader does not parse the host's container: it scans the bytes for the
    patterns a state tree leaves and rebuilds the tree from them, all or nothing. Every
    offset and length it meets is checked against the file before anything is read there,
    and nothing is allocated from a length found in the file.

    Threads: any (pure functions of the file's bytes).
*/
class LumentropePreset
{
public:
    /** The reader a file name's ending asks for, ignoring case; none for any other ending. */
    enum class Importer { none, auPreset, vstPreset, tfxPreset };
    static Importer importerFor (const juce::String& fileName);

    static juce::MemoryBlock parseAuPreset (const juce::File& file);
    static juce::MemoryBlock parseVstPreset (const juce::File& file);
    static juce::MemoryBlock parseTfxPreset (const juce::File& file);

    /** The same readers over a file's bytes that are already in memory. */
    static juce::MemoryBlock parseAuPreset (const juce::MemoryBlock& fileBytes);
    static juce::MemoryBlock parseVstPreset (const juce::MemoryBlock& fileBytes);
    static juce::MemoryBlock parseTfxPreset (const juce::MemoryBlock& fileBytes);

    /** Runs the given reader; none gives an empty block. */
    static juce::MemoryBlock parse (Importer importer, const juce::MemoryBlock& fileBytes);

private:
    class ByteScanner;
};
