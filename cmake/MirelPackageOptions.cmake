# Read by CPack before it packages (CPACK_PROJECT_CONFIG_FILE). A package is
# signed when the environment names a signing identity (cmake/MirelSign.cmake);
# a signed package is named apart from an unsigned one of the same build.
if(NOT "$ENV{MIREL_SIGN_CERT}$ENV{MIREL_SIGN_KEY}$ENV{MIREL_SIGN_PKCS12}" STREQUAL "")
  set(CPACK_MIREL_SIGNED TRUE)
  string(APPEND CPACK_PACKAGE_FILE_NAME "-signed")
else()
  set(CPACK_MIREL_SIGNED FALSE)
endif()
