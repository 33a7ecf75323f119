# Tests of weston's X11 back end driven by xdotool: alone, since a loaded
# machine makes the X server lose focus changes and pointer motions.
set_tests_properties(
  WestonInputTest.PointerButtonsWheelAndRelativeMotion
  WestonInputTest.KeysTextRepeatAndControl
  WestonInputTest.KilledCompositorQuitsOnceAndWakeUpsEndWaits
  WestonInputTest.LibdecorFramesOfAnIdleWindowFollowItsState
  PROPERTIES RUN_SERIAL TRUE)
