// The radix-4 stages compiled for each instruction set. cftmdl1, cftmdl2 and cftb1st choose one
// at run time; tests call each directly to check that all give the same bits.
#ifndef PI_AGM_FFT_STAGES_ISA_H
#define PI_AGM_FFT_STAGES_ISA_H

// Whether the processor (and the operating system) can run the AVX2 forms.
bool cft_have_avx2();

void cftmdl1_sse2(int n, double* a);
void cftmdl2_sse2(int n, double* a);
void cftb1st_sse2(int n, double* a);

// Only where cft_have_avx2() is true.
void cftmdl1_avx2(int n, double* a);
void cftmdl2_avx2(int n, double* a);
void cftb1st_avx2(int n, double* a);

#endif
