# Values fixed when the application is built. Each is a cache variable with a documented
# default; cmake/build_config.h.in turns them into one generated header, build_config.h.
set(OSTRELLE_AD_APP_ID "ca-app-pub-0000000000000000~0000000000" CACHE STRING
  "Ad network application id (publisher prefix, 16 digits, '~', 10 digits)")
set(OSTRELLE_AD_BANNER_UNIT_ID "ca-app-pub-0000000000000000/0000000000" CACHE STRING
  "Banner ad-unit id (publisher prefix, 16 digits, '/', 10 digits)")
set(OSTRELLE_PRIVACY_POLICY_URL "https://ostrelle.example/privacy" CACHE STRING
  "Address of the advertising privacy-policy page")
set(OSTRELLE_STORE_WEB_HOST "play.google.com" CACHE STRING
  "Host of the store's web pages, used for share links and for market:// links on a desktop")
set(OSTRELLE_DEFAULT_HASHTAG "#Ostrelle" CACHE STRING "Hashtag added to shared texts")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in
  ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
