// The release of this build, as the about box, the changelog and reports name it.
export const APP_VERSION = "0.3.15";
