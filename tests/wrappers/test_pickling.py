"""Bindings refuse pickling, copying and restoring, naming every pointer field."""

import copy
import pickle

import pytest

import wrapper_support as ws

TAIL = " cannot be converted to a Python object for pickling"
REFUSALS = {
    "EnvConstWrapper": "self.fp_EnvGetFkConst,self.fp_EnvGetFkIdx,self.fp_EnvGetFkPtr,self.fp_EnvGetGeoConst,"
    "self.fp_EnvGetGeoIdx,self.fp_EnvGetGeoStr,self.fp_EnvGetInfo,self.fp_EnvInit,self.fp_EnvLoadFile,"
    "self.fp_EnvSaveFile,self.fp_EnvSetFkIdx,self.fp_EnvSetGeoIdx,self.fp_EnvSetGeoStr" + TAIL,
    "TimeFuncWrapper": "self.fp_DTGToUTC,self.fp_Get6P,self.fp_Get6PCardLine,self.fp_IsTConFileLoaded,"
    "self.fp_Set6P,self.fp_TAIToUT1,self.fp_TAIToUTC,self.fp_TConAddARec,self.fp_TConAddOne,"
    "self.fp_TConLoadFile,self.fp_TConRemoveAll,self.fp_TConSaveFile,self.fp_ThetaGrnwch,"
    "self.fp_ThetaGrnwchFK4,self.fp_ThetaGrnwchFK5,self.fp_TimeComps1ToUTC,self.fp_TimeComps2ToUTC,"
    "self.fp_TimeConvFrTo,self.fp_TimeFuncGetInfo,self.fp_TimeFuncInit,self.fp_TimeFuncLoadFile,"
    "self.fp_UTCToDTG15,self.fp_UTCToDTG17,self.fp_UTCToDTG19,self.fp_UTCToDTG20,self.fp_UTCToET,"
    "self.fp_UTCToTAI,self.fp_UTCToTConRec,self.fp_UTCToTimeComps1,self.fp_UTCToTimeComps2,"
    "self.fp_UTCToUT1,self.fp_UTCToYrDays,self.fp_YrDaysToUTC" + TAIL,
    "BatchDCWrapper": "self.fp_BatchDCGetInfo,self.fp_BatchDCGetParams,self.fp_BatchDCInit,"
    "self.fp_BatchDCLoadCard,self.fp_BatchDCLoadFile,self.fp_BatchDCSaveFile,self.fp_BatchDCSetParams,"
    "self.fp_BatchDCSolve" + TAIL,
    "ObsOpsWrapper": "self.fp_ATrackToPosVel,self.fp_FindTrack,self.fp_IomodGetIpAll,self.fp_IomodGetIpCard,"
    "self.fp_IomodGetIpField,self.fp_IomodLoadFile,self.fp_IomodSaveFile,self.fp_IomodSetIpAll,"
    "self.fp_IomodSetIpField,self.fp_ManyObsToPosVel,self.fp_ObsOpsGetInfo,self.fp_ObsOpsInit,"
    "self.fp_ThreeObsToPosVel,self.fp_TwoObsToPosVel" + TAIL,
    "VcmWrapper": "self.fp_Vcm1LineToMultiLine,self.fp_VcmAddSatFrFields,self.fp_VcmAddSatFrLines,"
    "self.fp_VcmFieldsToSatKey,self.fp_VcmGetAllFields,self.fp_VcmGetCount,self.fp_VcmGetField,"
    "self.fp_VcmGetInfo,self.fp_VcmGetLines,self.fp_VcmGetLoaded,self.fp_VcmGetSatKey,self.fp_VcmInit,"
    "self.fp_VcmLoadFile,self.fp_VcmRemoveAllSats,self.fp_VcmRemoveSat,self.fp_VcmSaveFile,"
    "self.fp_VcmSetField,self.fp_VcmUpdateSatFrFields" + TAIL,
    "LamodWrapper": "self.fp_LamodCompRaDec,self.fp_LamodComputeLookAngle,self.fp_LamodGenObs,"
    "self.fp_LamodGet1pAll,self.fp_LamodGet1pCard,self.fp_LamodGet1pField,self.fp_LamodGet3pAll,"
    "self.fp_LamodGetInfo,self.fp_LamodGetNumOfSensSats,self.fp_LamodGetNumPasses,"
    "self.fp_LamodGetObsFileName,self.fp_LamodGetOrbSenViewdata,self.fp_LamodGetRiseCulmSetTimes,"
    "self.fp_LamodGetSatNums,self.fp_LamodGetSenNums,self.fp_LamodGetSenSatDataAll,"
    "self.fp_LamodGetSenSatDataField,self.fp_LamodGetViewDataField,self.fp_LamodInit,"
    "self.fp_LamodInitSenSat,self.fp_LamodLoadCard,self.fp_LamodLoadFile,self.fp_LamodRemoveAllSenSats,"
    "self.fp_LamodRemoveSenSat,self.fp_LamodReset,self.fp_LamodSaveFile,self.fp_LamodSenSatVisible,"
    "self.fp_LamodSet1pAll,self.fp_LamodSet1pField,self.fp_LamodSet3pAll,self.fp_LamodSetObsFileName" + TAIL,
    "ObsWrapper": "self.fp_ObsAddFrB3Card,self.fp_ObsAddFrFields,self.fp_ObsB3Parse,self.fp_ObsFieldsToB3Card,"
    "self.fp_ObsFieldsToObsKey,self.fp_ObsFieldsToTTYCard,self.fp_ObsGetAllFields,self.fp_ObsGetB3Card,"
    "self.fp_ObsGetCount,self.fp_ObsGetCountGID,self.fp_ObsGetField,self.fp_ObsGetInfo,self.fp_ObsGetLoaded,"
    "self.fp_ObsGetLoadedGID,self.fp_ObsGetTTYCard,self.fp_ObsInit,self.fp_ObsLoadCard,self.fp_ObsLoadFile,"
    "self.fp_ObsLoadFileGID,self.fp_ObsRemove,self.fp_ObsRemoveAll,self.fp_ObsRemoveGID,self.fp_ObsSaveFile,"
    "self.fp_ObsSaveFileGID,self.fp_ObsSetField,self.fp_ObsSetTTYYear,self.fp_ObsTypeCToI,"
    "self.fp_ObsTypeIToC,self.fp_ObsUpdateFrFields" + TAIL,
    "SensorWrapper": "self.fp_SensorGet1L,self.fp_SensorGet2L,self.fp_SensorGetCount,self.fp_SensorGetInfo,"
    "self.fp_SensorGetLimField,self.fp_SensorGetLines,self.fp_SensorGetLoaded,self.fp_SensorGetLocAll,"
    "self.fp_SensorGetLocField,self.fp_SensorGetOrbSatKey,self.fp_SensorInit,self.fp_SensorLoadCard,"
    "self.fp_SensorLoadFile,self.fp_SensorRemove,self.fp_SensorRemoveAll,self.fp_SensorSaveFile,"
    "self.fp_SensorSet1L,self.fp_SensorSet2L,self.fp_SensorSetLimField,self.fp_SensorSetLocAll,"
    "self.fp_SensorSetLocField,self.fp_SensorSetOrbSatKey" + TAIL,
    "SatStateWrapper": "self.fp_SatStateDs50UTC,self.fp_SatStateEphCom,self.fp_SatStateGenEphFile,"
    "self.fp_SatStateGetCount,self.fp_SatStateGetCovUVW,self.fp_SatStateGetInfo,self.fp_SatStateGetLoaded,"
    "self.fp_SatStateGetPropOut,self.fp_SatStateGetSatDataAll,self.fp_SatStateGetSatDataField,"
    "self.fp_SatStateHasCovMtx,self.fp_SatStateInit,self.fp_SatStateInitSat,self.fp_SatStateLoadFile,"
    "self.fp_SatStateMse,self.fp_SatStateNumToKey,self.fp_SatStateRemoveAllSats,self.fp_SatStateRemoveSat,"
    "self.fp_SatStateRemoveSatAll,self.fp_SatStateReset,self.fp_SatStateSaveFile" + TAIL,
}

ATTEMPTS = {
    "pickle": lambda obj: pickle.dumps(obj),
    "pickle protocol 0": lambda obj: pickle.dumps(obj, 0),
    "copy": copy.copy,
    "deepcopy": copy.deepcopy,
    "setstate": lambda obj: obj.__setstate__(("state",)),
}


@pytest.mark.parametrize("attempt", list(ATTEMPTS))
@pytest.mark.parametrize("cls_name", list(REFUSALS))
def test_binding_refuses_pickling_copying_and_restoring(cls_name, attempt):
    obj = ws.binding_class(cls_name)()
    with pytest.raises(TypeError) as raised:
        ATTEMPTS[attempt](obj)
    assert str(raised.value) == REFUSALS[cls_name]
