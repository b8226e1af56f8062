// The voice kernels for processors with AVX2 and FMA. The build compiles this file, and only
// this file, for those instructions; kernels() uses it only where the processor has them.
#include "VoiceKernels.h"

#include <immintrin.h>

#define PALLASTRA_VOICE_WIDE 1

namespace pallastra::voice
{
namespace
{
#include "VoiceSimd.h"
#include "VoiceKernelsImpl.h"
}  // namespace

extern const Kernels wideBuildKernels;
const Kernels wideBuildKernels { "avx2+fma", driftFactorsKernel, smoothLevelsKernel, filterBlocksKernel, startBankKernel, renderBankKernel, advancePhasesKernel,
                                 sinesKernel, panGainsKernel, saturateKernel, renderOutputKernel, continueBankKernel };
}  // namespace pallastra::voice
