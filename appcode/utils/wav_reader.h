#pragma once
// Reads the click sounds: RIFF WAVE files of 32-bit IEEE float samples. No Qt here, so the
// sounds can be handed to the click engine as they are.

#include <stdexcept>
#include <string>
#include <vector>

// The file is not a float WAVE file (the message says which way).
class WavFormatError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The file's bytes end or break off where a field or the samples should be.
class WavDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every sample of the last "data" chunk, in file order (channels interleaved), each exactly the
// stored value. Throws WavFormatError or WavDecodeError, and std::system_error when the file
// cannot be opened or read.
std::vector<float> read_float32_wav(const std::string &filename);
