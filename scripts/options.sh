# Sourced by the scripts: a script's usage is the comment at its top, and
# one with no options of its own answers -h/--help and refuses any other
# option before it does anything.
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | sed '1s/^/usage: /'; }
only_help_option() {
  local argument
  for argument in "$@"; do
    case $argument in
      -h | --help)
        usage
        exit 0
        ;;
      -?*)
        echo "$(basename "$0" .sh): $argument is not an option (--help shows the usage)" >&2
        exit 2
        ;;
    esac
  done
}
