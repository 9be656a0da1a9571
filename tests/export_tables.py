"""The export list of every library file, one export a line in table order,
shared by the stand-in tests and the binding tests.

The lists are written from the library's documented interface, independently
of the C++ sources.  Notation:  Name arg arg ... -> result
  i int32, l int64, w 64-bit value (int64 at C level), d double, c char, s text  (in, by value)
  p                   an int64 that the library reads as an address
  i3 d128 l2 ...      array in of that many elements
  l[1]                array in, its length is argument 1
  l[1:2]              array in, elements arg1 .. arg1+arg2-1 are read
  I L D C             one int32, int64, double or char out
  I256 D3 ...         array out of that many elements
  I=2                 one int32 out that gets exactly 2
  B512:name           text buffer out, 512 bytes, named `name`
  w*16                sixteen w
  result: v (nothing), or its type i l d c followed by what the stand-in returns
          when not forced (i0, l6000000011, c90 a char code); a bare type
          where no test checks the value
The Lamod pair exports return those values for pair keys the stand-in never
handed out; for its own pairs they are computed.
"""

import re
from collections import namedtuple

Arg = namedtuple("Arg", "kind size ref_a ref_b fixed name")
Export = namedtuple("Export", "name args result")

EXPORTS = {
    "Obs": """
        ObsInit l -> i
        ObsGetInfo B128:infoStr -> v
        ObsSetTTYYear i -> v
        ObsLoadFile s -> i
        ObsSaveFile s i i -> i
        ObsRemove l -> i
        ObsRemoveAll -> i
        ObsGetCount -> i
        ObsGetLoaded i L3 -> v
        ObsLoadCard s -> i
        ObsAddFrB3Card s -> l
        ObsAddFrFields c i i d d d d d d d d c i i i i d3 d3 d128 -> l
        ObsGetAllFields l C I I D D D D D D D D C I I I I D3 D3 D128 -> i
        ObsUpdateFrFields l c d d d d d d d c i i i i d3 d3 d128 -> i
        ObsGetField l i B512:strValue -> i
        ObsSetField l i s -> i
        ObsGetB3Card l B512:b3Card -> i
        ObsGetTTYCard l B512:ttyCard1 B512:ttyCard2 -> i
        ObsFieldsToB3Card c i i d d d d d d d d c i i i i d3 B512:b3Card -> v
        ObsFieldsToTTYCard c i i d d d d d d d d c d3 B512:ttyCard1 B512:ttyCard2 -> v
        ObsFieldsToObsKey i i d -> l
        ObsB3Parse s C I I D D D D D D D D C I I I I D3 -> i
        ObsLoadFileGID s i -> i
        ObsSaveFileGID s i i i -> i
        ObsRemoveGID i -> i
        ObsGetCountGID i -> i
        ObsGetLoadedGID i i L2 -> v
        ObsTypeCToI c -> i
        ObsTypeIToC i -> c
    """,
    "ObsOps": """
        ObsOpsInit l -> i
        ObsOpsGetInfo B128:infoStr -> v
        IomodLoadFile s -> i
        IomodSaveFile s i i -> i
        IomodGetIpCard B512:iomodIPCard -> v
        IomodGetIpAll I I I I B8:satName I I D128 -> v
        IomodSetIpAll i i i i s i i d128 -> v
        IomodGetIpField i B512:retVal -> v
        IomodSetIpField i s -> v
        ManyObsToPosVel l[1] i D D3 D3 L3 -> i
        ThreeObsToPosVel l3 D D3 D3 -> i
        TwoObsToPosVel l2 D D3 D3 -> i
        FindTrack l[1] i i I -> i
        ATrackToPosVel l[1:2] i i D D3 D3 L3 -> i
    """,
    "Lamod": """
        LamodInit l -> i0
        LamodGetInfo B128:infoStr -> v
        LamodLoadFile s -> i
        LamodLoadCard s -> i
        LamodSaveFile s i i -> i
        LamodGetNumOfSensSats I I -> v
        LamodGetSenNums I2 -> v
        LamodGetSatNums I3 -> v
        LamodGet1pCard B512:lamod1PCard -> v
        LamodGet1pAll I D D D I I I I C I D -> v
        LamodSet1pAll i d d d i i i i c i d -> v
        LamodGet1pField i B512:retVal -> v
        LamodSet1pField i s -> v
        LamodGet3pAll I I3 -> v
        LamodSet3pAll i i3 -> v
        LamodGetObsFileName B512:obsFile -> v
        LamodSetObsFileName s -> v
        LamodSenSatVisible i l -> i
        LamodInitSenSat i l -> l
        LamodGetSenSatDataAll l I I D D D D -> i0
        LamodGetSenSatDataField l i B512:retVal -> i0
        LamodGetNumPasses l -> i2
        LamodGetRiseCulmSetTimes l D6 -> i0
        LamodComputeLookAngle l d I D6 D9 D9 -> i0
        LamodGetOrbSenViewdata l D3 D3 D5 I I D4 -> i0
        LamodGetViewDataField l i D -> v
        LamodCompRaDec d3 D D I I D I I D -> v
        LamodGenObs l i c B512:obsLine1 B512:obsLine2 I -> i0
        LamodRemoveSenSat l -> i0
        LamodRemoveAllSenSats -> i0
        LamodReset -> v
    """,
    "Sensor": """
        SensorInit w -> i0
        SensorGetInfo w -> v
        SensorLoadFile w -> i0
        SensorLoadCard w -> i0
        SensorSaveFile w i i -> i0
        SensorRemove i -> i0
        SensorRemoveAll -> i0
        SensorGetCount -> i3
        SensorGetLoaded i w -> v
        SensorGetLocAll i w*6 -> i0
        SensorSetLocAll i d d w w i c -> i0
        SensorGetLocField i i w -> i0
        SensorSetLocField i i w -> i0
        SensorGet1L i w*16 -> i0
        SensorSet1L i c c i d c d d d d d i i i d i d -> i0
        SensorGet2L i w*11 -> i0
        SensorSet2L i c d d d d i d d d d d -> i0
        SensorGetLimField i i w -> i0
        SensorSetLimField i i w -> i0
        SensorGetLines i w w w -> i0
        SensorGetOrbSatKey i w -> i0
        SensorSetOrbSatKey i w -> i0
    """,
    "SatState": """
        SatStateInit w -> i0
        SatStateGetInfo w -> v
        SatStateLoadFile w i -> i0
        SatStateSaveFile w i i i -> i0
        SatStateRemoveSat w -> i0
        SatStateRemoveSatAll w -> i0
        SatStateRemoveAllSats -> i0
        SatStateReset -> v
        SatStateGetCount -> i3
        SatStateGetLoaded i w -> v
        SatStateNumToKey i -> l6000000031
        SatStateGetSatDataAll w*20 -> i0
        SatStateGetSatDataField w i w -> i0
        SatStateInitSat w -> i0
        SatStateMse w d w*5 -> i0
        SatStateDs50UTC w d w*5 -> i0
        SatStateGetPropOut w i w -> i0
        SatStateEphCom w w d i w -> i0
        SatStateHasCovMtx w -> i1
        SatStateGetCovUVW w d w -> i0
        SatStateGenEphFile w d d d w i -> i0
    """,
    "Vcm": """
        VcmInit w -> i0
        VcmGetInfo w -> v
        VcmLoadFile w -> i0
        VcmSaveFile w i i -> i0
        VcmRemoveSat w -> i0
        VcmRemoveAllSats -> i0
        VcmGetCount -> i3
        VcmGetLoaded i w -> v
        VcmAddSatFrLines w -> l6000000041
        VcmAddSatFrFields w w -> l6000000042
        VcmUpdateSatFrFields w w w -> i0
        VcmGetField w i w -> i0
        VcmSetField w i w -> i0
        VcmGetAllFields w*33 -> i0
        VcmGetLines w w -> i0
        Vcm1LineToMultiLine w w -> i0
        VcmGetSatKey i -> l6000000043
        VcmFieldsToSatKey i w -> l6000000044
    """,
    "BatchDC": """
        BatchDCInit l -> i
        BatchDCGetInfo B128:infoStr -> v
        BatchDCLoadFile s -> i
        BatchDCLoadCard s -> i
        BatchDCSaveFile s i i -> i
        BatchDCGetParams I200 D200 B512:paramStr -> v
        BatchDCSetParams i200 d200 s -> v
        BatchDCSolve l I200 D200 B512:dcEltStrs -> i
    """,
    "EnvConst": """
        EnvInit l -> i
        EnvGetInfo B128 -> v
        EnvLoadFile s -> i
        EnvSaveFile s i i -> i
        EnvGetFkIdx -> i
        EnvSetFkIdx i -> v
        EnvGetGeoIdx -> i
        EnvSetGeoIdx i -> v
        EnvGetGeoStr B6 -> v
        EnvSetGeoStr s -> v
        EnvGetGeoConst i -> d
        EnvGetFkConst i -> d
        EnvGetFkPtr -> l
    """,
    "TimeFunc": """
        TimeFuncInit l -> i
        TimeFuncGetInfo B128 -> v
        TConLoadFile s -> i
        TimeFuncLoadFile s -> i
        IsTConFileLoaded -> i
        TConSaveFile s i i -> i
        TConAddARec d*7 -> i
        TConAddOne d*6 -> i
        UTCToTConRec d D D D D D -> v
        TConRemoveAll -> i
        UTCToDTG20 d B20 -> v
        UTCToDTG19 d B19 -> v
        UTCToDTG17 d B17 -> v
        UTCToDTG15 d B15 -> v
        DTGToUTC s -> d
        UTCToTAI d -> d
        UTCToUT1 d -> d
        UTCToET d -> d
        TAIToUTC d -> d
        TAIToUT1 d -> d
        YrDaysToUTC i d -> d
        UTCToYrDays d I D -> v
        TimeComps1ToUTC i i i i d -> d
        UTCToTimeComps1 d I I I I D -> v
        TimeComps2ToUTC i i i i i d -> d
        UTCToTimeComps2 d I I I I I D -> v
        ThetaGrnwch d p -> d
        ThetaGrnwchFK4 d -> d
        ThetaGrnwchFK5 d -> d
        TimeConvFrTo i D8 D8 -> v
        Get6P I I D D D -> v
        Set6P i i d d d -> v
        Get6PCardLine B512 -> v
    """,
    "DllMain": """
        DllMainInit -> l
        DllMainGetInfo B128 -> v
        DllMainLoadFile s -> i
        OpenLogFile s -> i
        CloseLogFile -> v
        GetLastErrMsg B128 -> v
        GetLastInfoMsg B128 -> v
    """,
}

_TOKEN = re.compile(r"^([ilwdcspILDCB])(\d+)?(?:\[(\d+)(?::(\d+))?\])?(?:=(-?\d+))?(?::(\w+))?$")


def _number(text):
    return None if text is None else int(text)


def exports(library):
    """The exports of `library` in table order, `x*n` spelled out as n arguments."""
    rows = []
    for line in EXPORTS[library].strip().splitlines():
        left, result = line.split("->")
        name, *tokens = left.split()
        args = []
        for token in tokens:
            kind, _, times = token.partition("*")
            kind, size, ref_a, ref_b, fixed, bufname = _TOKEN.match(kind).groups()
            arg = Arg(kind, _number(size), _number(ref_a), _number(ref_b), _number(fixed), bufname)
            args += [arg] * int(times or 1)
        rows.append(Export(name, args, result.strip()))
    return rows
