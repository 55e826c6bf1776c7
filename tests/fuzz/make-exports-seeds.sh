#!/usr/bin/env bash
# Writes the seed inputs of exports_fuzz into corpus/exports/: one file a host
# story, from the cases that once handed out short arrays or wrong data to one
# call of every export. Bytes follow the target's input format: the first says
# whether the library starts initialised (0) or not (3); then each call is the
# position of its operation in the target's table, followed by positions in
# its operand tables (raw wavelengths as 240, low byte, high byte).
set -euo pipefail
cd "$(dirname "$0")/corpus/exports"

# Operations (first position in the target's table).
GetWeights=0 SetWeights=7 SetCmf=11 SetIlluminant=14 GetCmf=17 GetWhite=21 SetPitch=25
GetPitch=28 ObserverCount=29 ObserverItem=30 GetIlluminant=32 ClearIlluminant=34 MakeList=36
IlluminantCount=38 IlluminantItem=39 NullPointers=41 Initialize=42
# Operands.
O1=0 O2=1 O10=2 O11=3
I1=0 I4=1 I17=4 I40=7 I41=8 I42=9 I0=10
P10=0 P1=1 P5=2
W360=0 W380=1 W780=2 W830=7
S1=0 S5=1 S10=2
V1=0 V100=2 V95=4 VNaN=10
C43=0 C421=1 C5=3 C1000=7
K3=0 K2=1
FLAT="$V1 0 1"  # values: level 1.0, no value set apart, arrays present

seed() {
  local name=$1 bytes=""
  shift
  for b in "$@"; do bytes+=$(printf '\\x%02x' "$b"); done
  printf "$bytes" >"$name"
}

# A 5-value D65 / 2 degree set stored before Initialize, then read at pitch 10.
seed short-weights-before-initialize 3 \
  $SetWeights $O1 $I4 $P10 $C5 $FLAT $V95 $V100 $V95 \
  $Initialize $GetWeights $O1 $I4 $GetWhite $O1 $I4
# A 5-value set of user illuminant 40, then a 1 nm spectrum for it.
seed short-weights-then-spectrum 0 \
  $SetWeights $O1 $I40 $P10 $C5 $FLAT $V95 $V100 $V95 \
  $SetIlluminant $I40 $K3 $W360 $W780 $S1 $FLAT \
  $GetWeights $O1 $I40 $GetWhite $O1 $I40 $SetPitch $P1 $GetWeights $O1 $I40
# Ten 1 nm values (360..369 nm) for observer 1 before Initialize, read at pitch 1.
seed short-cmf-then-initialize 3 \
  $SetCmf $O1 $W360 240 0x71 0x01 $S1 $FLAT 0 0 \
  $Initialize $SetPitch $P1 $GetCmf $O1 $SetPitch $P5 $GetCmf $O1
# The same 10 values read at pitch 1 (from value 20: zeros), then replaced by
# 421 in place: the address read before shows the new set from 380 nm.
seed short-cmf-replaced-at-pitch-1 3 \
  $SetCmf $O1 $W360 240 0x71 0x01 $S1 $FLAT 0 0 \
  $SetPitch $P1 $GetCmf $O1 $SetCmf $O1 $W360 $W780 $S1 $FLAT 0 0 $GetCmf $O1
# A 10 nm spectrum the pass cannot place, then a 1 nm one that it can.
seed unplaceable-spectrum-first 0 \
  $SetIlluminant $I40 $K3 $W360 $W780 $S10 $FLAT \
  $SetIlluminant $I41 $K3 $W360 $W780 $S1 $FLAT \
  $GetWeights $O1 $I41 $SetPitch $P1 $GetWeights $O2 $I41
# White points registered with kind 2 (a finite one, then a NaN under another key).
seed registration-kind-2 0 \
  $SetIlluminant $I0 $K2 $W360 $W360 $S1 $V95 0 1 $GetWhite $O1 $I0 \
  $SetIlluminant $I0 $K2 $W360 $W360 $S5 $VNaN 0 1 $GetWhite $O2 $I0
# A user observer and illuminant, then Initialize again, then the lists.
seed second-initialize 0 \
  $SetCmf $O10 $W360 $W780 $S1 $FLAT 0 0 \
  $SetIlluminant $I42 $K3 $W360 $W780 $S1 $FLAT \
  $Initialize $GetCmf $O10 $GetWeights $O10 $I42 $ObserverCount $ObserverItem 4 \
  $IlluminantCount $IlluminantItem 6 $MakeList $P1 $IlluminantCount
# Replacements with more values than 421: earlier addresses must stay readable.
seed grown-replacements 0 \
  $GetWeights $O1 $I4 $SetWeights $O1 $I4 $P10 $C1000 $FLAT $V95 $V100 $V95 $GetWeights $O1 $I4 \
  $SetPitch $P1 $GetCmf $O1 $SetCmf $O1 $W360 $W830 $S1 $FLAT 0 0 $GetCmf $O1 \
  $SetCmf $O11 $W360 $W830 $S1 $FLAT 0 0 $GetCmf $O11
# A 5 nm spectrum read back, cleared, read again.
seed spectrum-5nm-cleared 0 \
  $SetIlluminant $I41 $K3 $W360 $W780 $S5 $FLAT $GetIlluminant $I41 \
  $ClearIlluminant $I41 $GetIlluminant $I41 $GetIlluminant $I17
# One call of every operation, null pointers included.
seed every-export 0 \
  $GetWeights $O2 $I17 $SetWeights $O2 $I41 $P1 $C421 $FLAT $V95 $V100 $V95 $GetWhite $O2 $I41 \
  $SetPitch $P5 $GetPitch $GetCmf $O2 $SetCmf $O11 $W380 $W780 $S5 $FLAT 0 0 $ObserverCount \
  $ObserverItem 1 $SetIlluminant $I42 $K3 $W380 $W780 $S1 $FLAT $GetIlluminant $I42 \
  $ClearIlluminant $I42 $MakeList $P10 $IlluminantCount $IlluminantItem 0 $NullPointers $O1 $I4 \
  $Initialize
