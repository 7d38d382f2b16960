# The event tests call script handlers over a scripting runtime of their own.
set(SORVI_MODULE_TEST_LINK SorviMonoTestSupport SorviMonoTestRuntime)
