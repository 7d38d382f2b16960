#pragma once

#include <cstddef>

// The thirty float fields of a script particle record, as rows: row r of
// particle k is sources[r][k & masks[r]] (a mask of 0 reads a fixed value
// of at least sixteen copies).
constexpr int kParticleRecordFields = 30;

struct ParticleRecordRows
{
    const float* sources[kParticleRecordFields];
    size_t masks[kParticleRecordFields];
};

// The records from record first on in steps of sixteen (AVX-512) or eight
// (AVX), on a processor that has those (else none); returns the record after
// the last one written.
size_t ReadParticleRecordsAVX512(const ParticleRecordRows& rows, float* records, size_t first, size_t n);
size_t ReadParticleRecordsAVX(const ParticleRecordRows& rows, float* records, size_t first, size_t n);
// Whether the processor runs the particle kernels built for AVX, and for AVX-512 F.
bool ParticleKernelsHaveAVX();
bool ParticleKernelsHaveAVX512();
