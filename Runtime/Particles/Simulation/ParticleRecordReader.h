#pragma once

#include <cstddef>

// The thirty float fields of a script particle record, as rows: row r of
// particle k is sources[r][k & masks[r]] (a mask of 0 reads a fixed value
// of at least eight copies).
constexpr int kParticleRecordFields = 30;

struct ParticleRecordRows
{
    const float* sources[kParticleRecordFields];
    size_t masks[kParticleRecordFields];
};

// The records of the first particles in steps of eight, on a processor that
// has AVX (else none); returns how many it wrote.
size_t ReadParticleRecordsAVX(const ParticleRecordRows& rows, float* records, size_t n);
// Whether the processor runs the particle kernels built for AVX.
bool ParticleKernelsHaveAVX();
