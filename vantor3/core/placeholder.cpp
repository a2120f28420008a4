namespace norv { int placeholder() { return 0; } }
