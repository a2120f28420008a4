# The calibration tests whose threads ThreadSanitizer has something to check: the engine's four
# workers fed by snapshot deliveries (from the test or from the processors' frame path), and
# the engine's destruction while they run. Selected with ctest -L tsan.
set_tests_properties(
  Tavima.LiveCalibrationOfThreeCamerasRecoversPosesAndPoints
  Tavima.LiveChainCalibrationOfThreeCamerasRecoversPosesAndPoints
  Tavima.DestroyedMidCalibrationNeitherHangsNorCrashes_threads_outlive_engine_fault
  Tavima.CalibrationLockHoldsBothEngineLocks
  LiveCalibration.ThreeRigCamerasThroughTheProcessorsRecoverPosesAndMarkers
  LiveCalibration.ThreeRigCamerasChainCalibrationRecoversPosesAndMarkers
  LiveCalibration.EngineDestroyedMidCalibrationNeitherHangsNorCrashes
  PROPERTIES LABELS tsan)
