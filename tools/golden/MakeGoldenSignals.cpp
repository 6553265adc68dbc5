// orvessa-golden OUTDIR: renders every golden case and writes
// OUTDIR/<name>.f32 (little-endian 32-bit floats, channel-major).

#include "tools/golden/GoldenSignals.h"

#include <cstdio>
#include <string>

// Stops at the first failure with status 1, leaving files already written in place; a wrong
// argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: orvessa-golden OUTDIR\n");
        return 2;
    }
    for (const GoldenCase& c : GoldenCases())
    {
        const std::vector<float> out = RenderGolden(c);
        if (out.empty())
        {
            fprintf(stderr, "orvessa-golden: the effect refused case %s\n", c.name);
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + c.name + ".f32";
        FILE* f = fopen(path.c_str(), "wb");
        // The checks run left to right, so nothing is written to a null file. fclose counts too,
        // because buffered data may fail only when flushed.
        if (f == nullptr || fwrite(out.data(), sizeof(float), out.size(), f) != out.size() || fclose(f) != 0)
        {
            fprintf(stderr, "orvessa-golden: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("%s: %zu samples\n", path.c_str(), out.size());
    }
    return 0;
}
