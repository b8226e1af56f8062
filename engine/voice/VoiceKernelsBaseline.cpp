// The voice kernels for any x86-64 processor (SSE2).
#include "VoiceKernels.h"

#include <immintrin.h>

#define PALLASTRA_VOICE_WIDE 0

namespace pallastra::voice
{
namespace
{
#include "VoiceSimd.h"
#include "VoiceKernelsImpl.h"
}  // namespace

extern const Kernels baselineKernels;
const Kernels baselineKernels { "baseline", driftFactorsKernel, smoothLevelsKernel, filterBlocksKernel, startBankKernel, renderBankKernel, advancePhasesKernel,
                                sinesKernel, panGainsKernel, saturateKernel, renderOutputKernel, continueBankKernel };
}  // namespace pallastra::voice
