# The camera half of the devices library: the camera layer, the simulated rig (whose USB
# devices join the census) and the USB library.
target_link_libraries(vantor3_devices PUBLIC norv::flycap norv::rig norv::libusb)
