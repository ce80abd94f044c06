/*
 * Encodes the image as PNG into a temporary file beside the target, and replaces the target only
 * after the encode and every write have succeeded; an earlier failure returns its message without
 * replacing the target.
 */
#include "PngFile.h"

juce::String writePng (const juce::Image& image, const juce::File& target)
{
    if (! target.getParentDirectory().isDirectory())
        return "no folder " + target.getParentDirectory().getFullPathName();

    juce::TemporaryFile temp (target);
    {
        // Scoped so the stream is flushed and closed before the rename below.
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk())
            return "cannot write beside " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, stream))
            return "cannot encode the PNG";
        stream.flush();
        if (stream.getStatus().failed())
            return "cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot replace " + target.getFullPathName();
    return {};
}
