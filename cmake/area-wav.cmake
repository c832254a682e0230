# Click sound reader (32-bit float WAVE), Qt-free.
target_sources(zeltamar_core PRIVATE appcode/utils/wav_reader.h appcode/utils/wav_reader.cpp)
