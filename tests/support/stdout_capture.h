#pragma once
// Catches what the code under test writes to the process's standard output (file descriptor 1),
// so lines written with fwrite/printf can be checked in-process.

#include <QString>

#include <cstdio>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        if (file_)
            ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Restores standard output and returns everything written since construction.
    QString finish()
    {
        if (!file_)
            return text_;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            bytes.append(buffer, qsizetype(got));
        std::fclose(file_);
        file_ = nullptr;
        text_ = QString::fromUtf8(bytes);
        return text_;
    }

private:
    int saved_ = -1;
    std::FILE *file_ = nullptr;
    QString text_;
};
