// Draws the maker's logo, the outline the header's signature shows, and writes it in the
// framework's serialized path form as the C++ source the signature embeds
// (panels/KvLogoPathData.cpp), or as a PNG to look at.
//
//   lmt_logo --source OUT.cpp
//   lmt_logo --png OUT.png [width]

#include "tools/ToolOutput.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

namespace
{
    const char* usage =
        "usage: lmt_logo --source OUT.cpp\n"
        "       lmt_logo --png OUT.png [width]\n"
        "\n"
        "Draws the maker's logo (a capsule holding a K monogram and an equaliser curve with\n"
        "two band nodes) as one filled outline.\n"
        "  --source OUT.cpp   writes the outline in juce::Path stream form as the C++ source\n"
        "                     of panels/KvLogoPathData.cpp\n"
        "  --png OUT.png      renders it in the header's grey, width pixels wide: a whole\n"
        "                     number 16..4000 (default 696)\n"
        "Bad input prints the reason and exits with 2.\n";

    // Drawn in logo units, 58 wide and 10 high, and stored ten times larger so the
    // curves are flattened finely enough for any size the header shows.
    constexpr float storedScale = 10.0f;

    // Turns a centre line into the filled outline of its stroke. The line and its thickness arrive
    // in logo units and are both scaled before stroking, so 0.8 becomes 8 and the curves are
    // flattened at stored size. The path is taken by value, so the caller's copy keeps its logo
    // units.
    juce::Path stroked (juce::Path line, float thickness)
    {
        line.applyTransform (juce::AffineTransform::scale (storedScale));
        juce::Path outline;
        juce::PathStrokeType (thickness * storedScale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, line);
        return outline;
    }

    // Collects every part as a closed area rather than a line, so a single fillPath call draws the
    // whole logo with no stroke settings to carry along.
    juce::Path drawLogo()
    {
        juce::Path logo;

        juce::Path capsule;
        // The corner radius is half the height of 9, which makes both ends semicircles. The 0.8
        // stroke reaches 0.4 beyond this rectangle, so the outer edge runs from 0.1 to 57.9 and
        // stays inside the 58 by 10 area.
        capsule.addRoundedRectangle (0.5f, 0.5f, 57.0f, 9.0f, 4.5f);
        logo.addPath (stroked (capsule, 0.8f));

        juce::Path ring;
        ring.addEllipse (1.8f, 1.8f, 6.4f, 6.4f);
        logo.addPath (stroked (ring, 0.7f));

        juce::Path k;
        // The upright and the arms are separate subpaths. The arms meet at x 4.5, close enough to
        // the upright at 4.2 for the 0.7 wide strokes to overlap and read as one letter.
        k.startNewSubPath (4.2f, 3.3f);
        k.lineTo (4.2f, 6.7f);
        k.startNewSubPath (6.2f, 3.3f);
        k.lineTo (4.5f, 5.0f);
        k.lineTo (6.2f, 6.7f);
        logo.addPath (stroked (k, 0.7f));

        juce::Path curve;
        curve.startNewSubPath (10.5f, 6.5f);
        // The control points on either side of a joint lie on one straight line, so the curve has
        // no kink there: around (26, 3.2) they are (20, 2.8) and (32, 3.6). Move them together
        // with the joint.
        curve.cubicTo (18.0f, 6.5f, 20.0f, 2.8f, 26.0f, 3.2f);
        curve.cubicTo (32.0f, 3.6f, 33.0f, 7.4f, 39.0f, 7.0f);
        curve.cubicTo (45.0f, 6.6f, 47.0f, 2.5f, 54.5f, 2.5f);
        logo.addPath (stroked (curve, 0.9f));

        juce::Path nodes;
        // Centred on the two joints of the curve, with radius 1.1; a joint that moves must take
        // its node along. These discs are filled, not stroked, so they bypass stroked() and need
        // the scaling applied here.
        nodes.addEllipse (26.0f - 1.1f, 3.2f - 1.1f, 2.2f, 2.2f);
        nodes.addEllipse (39.0f - 1.1f, 7.0f - 1.1f, 2.2f, 2.2f);
        nodes.applyTransform (juce::AffineTransform::scale (storedScale));
        logo.addPath (nodes);
        return logo;
    }

    bool writeSource (const juce::File& out)
    {
        juce::MemoryOutputStream data;
        drawLogo().writePathToStream (data);

        juce::String text;
        text << "// The maker's logo as one outline in juce::Path stream form, written by tools/lmt_logo.\n"
             << "#include \"panels/KvLogoPathData.h\"\n\n"
             << "namespace KvLogoPathData\n{\n    const unsigned char data[] =\n    {\n";

        const auto* bytes = static_cast<const unsigned char*> (data.getData());

        // Sixteen bytes go on a row, and the last byte gets a line end but no comma. With 20
        // bytes, rows end after indices 15 and 19.
        for (size_t i = 0; i < data.getDataSize(); ++i)
        {
            if (i % 16 == 0)
                text << "        ";

            text << (int) bytes[i] << (i + 1 < data.getDataSize() ? "," : "");
            text << (i % 16 == 15 || i + 1 == data.getDataSize() ? "\n" : " ");
        }

        text << "    };\n\n    const size_t size = sizeof (data);\n}\n";
        // The embedded source has always had CRLF line ends (the framework's text files).
        return ToolOutput::writeText (out, text.replace ("\n", "\r\n")).wasOk();
    }

    bool writePng (const juce::File& out, int width)
    {
        auto logo = drawLogo();
        // Keeps the 58:10 shape: 696 wide gives 120 high, and 16 gives 3.
        const auto height = juce::jmax (1, juce::roundToInt ((float) width * 10.0f / 58.0f));
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            // The inner scope ends the drawing context before the image is written.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff181419));
            g.setColour (juce::Colour (0xffa0a0a0));
            // The fit uses the path's own bounds, so the capsule's 0.1 margin disappears and its
            // ends touch the image sides.
            g.fillPath (logo, logo.getTransformToScaleToFit (image.getBounds().toFloat(), true));
        }

        return ToolOutput::writePng (out, image).wasOk();
    }
}

int main (int argc, char** argv)
{
    const juce::String mode (argc >= 2 ? argv[1] : "");

    if (mode == "--help" || mode == "-h")
    {
        std::cout << usage;
        return 0;
    }

    // argc counts the program name, so --source needs exactly 3 and --png takes 3 or 4.
    if (argc < 3 || (mode != "--source" && mode != "--png") || argc > (mode == "--png" ? 4 : 3))
    {
        std::cerr << "lmt_logo: expected --source OUT.cpp or --png OUT.png [width]\n\n" << usage;
        return 2;
    }

    int width = 696;

    if (argc == 4)
    {
        const juce::String text (argv[3]);
        // getIntValue would read "12abc" as 12, hence the digits-only test below. The limit of
        // five characters keeps the number within int range.
        width = text.getIntValue();

        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 5 || width < 16 || width > 4000)
        {
            std::cerr << "lmt_logo: width must be a whole number 16..4000 (not \"" << text << "\")\n";
            return 2;
        }
    }

    // A relative name is resolved against the working directory, while an absolute path is used as
    // it stands.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    if (! ToolOutput::mayWrite ("lmt_logo", out))
        return ToolOutput::refusedExitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    const bool ok = mode == "--source" ? writeSource (out) : writePng (out, width);

    if (! ok)
    {
        std::cerr << "lmt_logo: cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "wrote " << out.getFullPathName() << std::endl;
    return 0;
}
