#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Collects what the console (standard output) receives while it lives: the
// transport's threads print their warnings there.
class ConsoleText
{
public:
    ConsoleText()
    {
        fflush(stdout);
        m_File = tmpfile();
        m_Saved = dup(STDOUT_FILENO);
        dup2(fileno(m_File), STDOUT_FILENO);
    }
    ~ConsoleText()
    {
        fflush(stdout);
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
        fclose(m_File);
    }
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    std::string Text()
    {
        fflush(stdout);
        std::string text;
        rewind(m_File);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    FILE* m_File;
    int m_Saved;
};
