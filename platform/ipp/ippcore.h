// Memory for images and the text of a status.
//
// Image buffers come with rows aligned to 32 bytes: ippiMalloc_* returns the first row (32-byte
// aligned) and the row step in bytes (a multiple of 32), or null when the size is not positive
// or the allocation fails. One-dimensional buffers from ippsMalloc_8u are 32-byte aligned.
// Free every such buffer with ippiFree or ippsFree (null is allowed); never with free or delete.
#pragma once

#include "platform/ipp/ipptypes.h"

Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes);
Ipp8u* ippiMalloc_8u_C4(int widthPixels, int heightPixels, int* pStepBytes);
Ipp16u* ippiMalloc_16u_C1(int widthPixels, int heightPixels, int* pStepBytes);
Ipp32f* ippiMalloc_32f_C1(int widthPixels, int heightPixels, int* pStepBytes);
void ippiFree(void* ptr);

Ipp8u* ippsMalloc_8u(int length);
void ippsFree(void* ptr);

// A short English text for a status ("No error", "Null pointer", ...), for log lines.
const char* ippGetStatusString(IppStatus status);
