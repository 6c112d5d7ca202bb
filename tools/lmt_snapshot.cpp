// Renders the plug-in editor of a fresh instance into a PNG file, with no display.
//
//   lmt_snapshot <out.png> [scale]

#include "core/LumentropePluginInstance.h"
#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage: lmt_snapshot <out.png> [scale]" << std::endl;
        return 2;
    }

    const auto scale = argc > 2 ? (float) std::atof (argv[2]) : 1.0f;
    int result = 1;

    {
        LumentropePluginInstance instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat png;

        if (stream.openedOk() && png.writeImageToStream (image, stream))
        {
            std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")" << std::endl;
            result = 0;
        }
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
