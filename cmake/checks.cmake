# Sanitizer and fuzzing builds.
