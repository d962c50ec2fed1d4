#pragma once
// Loading an audio file into an MAudioData: the reader is chosen by the
// file's extension, and every reader is tried in turn for an unknown one.

class MAudioData;
class MString;

// Throws MException on failure: the chosen reader's error, "Unknown audio
// format {0}." when no reader takes a file of unknown extension, and "Empty
// audio file." for a file without samples.
void LoadAudioFile(MAudioData& audio, const MString& path);

// Each opens path for reading, runs its reader and closes the file, also
// when the reader throws.
void LoadQAFFile(MAudioData& audio, const MString& path);
void LoadWAVFile(MAudioData& audio, const MString& path);
void LoadAIFFFile(MAudioData& audio, const MString& path);
void LoadFLACFile(MAudioData& audio, const MString& path);
void LoadMPEGFile(MAudioData& audio, const MString& path);
